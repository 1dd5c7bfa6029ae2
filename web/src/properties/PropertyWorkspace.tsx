import { lazy, Suspense, useCallback } from 'react';
import { hasPermission } from '../common/permissions';
import { useStore } from '../common/store';
import { DocumentsTab, type DocEntry } from '../documents';
import { saveTabNow } from './store/manualSave';
import { sessionStore } from '../session/store/sessionStore';
import { propertyView, propertyViewStore } from './store/propertyViewStore';
import { workspaceTabs, type WorkspaceTab } from './store/workspaceTabsStore';
import { ComercialEditor } from './ComercialEditor';
import { DetailPanel } from './DetailPanel';
import { adminExport, saveJsonFile } from './exportJson';
import { OcupacaoEditor } from './OcupacaoEditor';
import type { Json } from './record/shape';
import { detalhamentoOf, hasTerrainGeometry } from './record/derived';
import { useProjetosUpdate } from './useProjetosUpdate';
import { mapSettings } from '../common/mapStyle';
import { VIEW_TABS, OTHER_TABS, effectiveViewTab, NEEDS_GEOMETRY, type ViewTabKey } from './viewTabs';
import { DropTarget } from './geometry/ImportControls';
import { AccessesPanel, analysisStatus, DataFreshness, EnvironmentalPanel, HydrographyPanel, LandUsePanel, LocationPanel, type Write } from '../analyses';
import { TERRAIN_TARGET } from './geometry/geometryRecord';
import { FeasibilityScreen } from './feasibility/FeasibilityScreen';

// The map and its drawing tools are a chunk of their own, loaded when the tab first shows.
const PropertyMap = lazy(() => import('./geometry/PropertyMap'));
const markTopographyRunning = (on: boolean, message?: string) => analysisStatus.setRunning('topografia', on, message);
const TopographyTab = lazy(() => import('../analyses/terrain/TopographyTab'));
const ProfileTab = lazy(() => import('../analyses/terrain/ProfileTab'));

const NO_GEOMETRY_BEFORE = 'Defina o imóvel primeiro — desenhe na aba';
const NO_GEOMETRY_AFTER = ' (ponto ou polígono) ou suba um KMZ no painel à esquerda. As análises aparecem aqui.';

/** The "Documentos" tab on the active tab's record: the tree is the `projetos` cache entry. */
function DocumentsPane({ record, isAdmin }: { record: Json; isAdmin: boolean }) {
  const propertyId = String(record.id ?? '');
  const update = useProjetosUpdate(propertyId);
  const openSnapshot = useCallback((doc: DocEntry) => {
    workspaceTabs.updateActiveField('detalhamento.viabilidade', doc.viab ?? {});
    propertyView.setViabDocId(doc.id);
    propertyView.setActiveTab('viabilidade');
  }, []);
  const d = detalhamentoOf(record);
  return (
    <DocumentsTab
      propertyId={propertyId}
      cache={d.cache}
      terrain={d.geojson ?? null}
      update={update}
      isAdmin={isAdmin}
      onOpenSnapshot={openSnapshot}
      mapSettings={mapSettings()}
    />
  );
}

/** The "Viabilidade Brasil" tab; keyed by the property so each one opens with its own snapshot. */
function FeasibilityPane({ record }: { record: Json }) {
  const propertyId = String(record.id ?? '');
  const update = useProjetosUpdate(propertyId);
  return <FeasibilityScreen key={propertyId} record={record} write={workspaceTabs.updateActiveField} updateTree={update} />;
}

const ANALYSIS_PANELS: Partial<Record<ViewTabKey, (props: { record: Json; write: Write }) => React.ReactNode>> = {
  hidrografia: HydrographyPanel,
  vizinhanca: LandUsePanel,
  acessos: AccessesPanel,
  ambiental: EnvironmentalPanel,
  analise: LocationPanel,
};

// Analysis results go to the property they were computed for, even after a switch.
const writeTo = (record: Json): Write => {
  const id = String(record.id ?? '');
  return (path, value) => workspaceTabs.updateRecordField(id, path, value);
};

function TabContent({ tabKey, record, isAdmin }: { tabKey: ViewTabKey; record: Json; isAdmin: boolean }) {
  const d = detalhamentoOf(record);
  if (NEEDS_GEOMETRY.includes(tabKey) && !hasTerrainGeometry(record)) {
    return (
      <div className="view-empty">
        {NO_GEOMETRY_BEFORE} <mark>Mapa</mark>
        {NO_GEOMETRY_AFTER}
      </div>
    );
  }
  if (tabKey === 'mapa') {
    return (
      <Suspense fallback={<div className="view-empty">Carregando mapa…</div>}>
        <PropertyMap record={record} />
      </Suspense>
    );
  }
  if (tabKey === 'topografia' || tabKey === 'perfil') {
    return (
      <Suspense fallback={<div className="view-empty">Carregando…</div>}>
        {tabKey === 'topografia' ? <TopographyTab record={record} write={writeTo(record)} markRunning={markTopographyRunning} /> : <ProfileTab record={record} />}
      </Suspense>
    );
  }
  if (tabKey === 'ocupacao') return <OcupacaoEditor d={d} />;
  if (tabKey === 'documentos') return <ComercialEditor record={record} />;
  if (tabKey === 'implantacao') return <DocumentsPane record={record} isAdmin={isAdmin} />;
  if (tabKey === 'viabilidade') return <FeasibilityPane record={record} />;
  const Panel = ANALYSIS_PANELS[tabKey];
  if (Panel) return <Panel record={record} write={writeTo(record)} />;
  // Screens built elsewhere mount into this frame.
  return <div className="view-frame" data-view-tab={tabKey} />;
}

export function PropertyWorkspace({ tab, hidden = [] }: { tab: WorkspaceTab; hidden?: readonly ViewTabKey[] }) {
  const view = useStore(propertyViewStore, (s) => s);
  const user = useStore(sessionStore, (s) => s.user);
  const isAdmin = user?.role === 'admin';
  const active = effectiveViewTab(view.activeTab, hidden);
  const othersOpen = OTHER_TABS.includes(active);
  const record = tab.scenario;

  const press = (key: ViewTabKey) => {
    if (key === 'crm') {
      window.dispatchEvent(new CustomEvent('orv:nav-crm-stage'));
      return;
    }
    if (key === 'teses') {
      workspaceTabs.setTeseSelectedImovel(tab.savedId);
      window.dispatchEvent(new CustomEvent('orv:nav-teses'));
      return;
    }
    propertyView.setActiveTab(key);
  };

  // The CRM and Teses buttons lead to other modes; without their permission they would do nothing.
  const withoutAccess = (key: ViewTabKey) =>
    (key === 'crm' && !hasPermission(user, 'crm')) || (key === 'teses' && !hasPermission(user, 'teses'));
  const visible = VIEW_TABS.filter((t) => !hidden.includes(t.key) && !OTHER_TABS.includes(t.key) && !withoutAccess(t.key));

  return (
    // A geometry file dropped anywhere on the property becomes its terrain; the detail panel's
    // blocks take drops for their own target first.
    <DropTarget target={TERRAIN_TARGET} className="property-workspace">
      {view.detalhePanelOpen && (
        <DetailPanel d={detalhamentoOf(record)} freshness={<DataFreshness record={record} write={writeTo(record)} />} />
      )}
      <section className="property-view">
        <nav className="view-bar">
          <button
            type="button"
            className="icon-btn"
            title={view.detalhePanelOpen ? 'Ocultar Detalhamento do Imóvel' : 'Mostrar Detalhamento do Imóvel'}
            onClick={propertyView.toggleDetalhePanel}
          >
            ☰
          </button>
          <div className="view-tabs" role="tablist">
            {visible.map((t) =>
              t.key === 'outros' ? (
                <button
                  key="outros"
                  type="button"
                  className={`view-tab${othersOpen ? ' is-active' : ''}`}
                  title="Outros — Hidrografia, Ambiental, Acessos, Vizinhança"
                  onClick={() => propertyView.setActiveTab(othersOpen ? 'mapa' : 'hidrografia')}
                >
                  Outros
                </button>
              ) : (
                <button
                  key={t.key}
                  type="button"
                  role="tab"
                  aria-selected={active === t.key}
                  title={t.title}
                  className={`view-tab${active === t.key ? ' is-active' : ''}${t.action ? ' is-action' : ''}`}
                  onClick={() => press(t.key)}
                >
                  {t.label}
                </button>
              ),
            )}
          </div>
          {tab.savedId === null && (
            <button
              type="button"
              className="btn-primary view-save"
              title="Adiciona à sua base de imóveis (Ctrl+S)"
              onClick={() => saveTabNow(tab.id)}
            >
              Salvar imóvel
            </button>
          )}
          {isAdmin && (
            <button
              type="button"
              className="btn-ghost"
              title="Gerar JSON do imóvel (admin)"
              onClick={() => {
                const { fileName, content } = adminExport(record);
                void saveJsonFile(fileName, content);
              }}
            >
              JSON
            </button>
          )}
          <button
            type="button"
            className="icon-btn"
            title={view.commentsOpen ? 'Ocultar comentários' : 'Mostrar comentários'}
            onClick={propertyView.toggleComments}
          >
            💬
          </button>
        </nav>
        {othersOpen && (
          <nav className="view-bar view-bar--others">
            <span className="view-others-title">Outros</span>
            {VIEW_TABS.filter((t) => OTHER_TABS.includes(t.key) && !hidden.includes(t.key)).map((t) => (
              <button
                key={t.key}
                type="button"
                className={`view-tab${active === t.key ? ' is-active' : ''}`}
                onClick={() => propertyView.setActiveTab(t.key)}
              >
                {t.label}
              </button>
            ))}
          </nav>
        )}
        <div className="view-body">
          <TabContent tabKey={active} record={record} isAdmin={isAdmin} />
        </div>
      </section>
    </DropTarget>
  );
}
