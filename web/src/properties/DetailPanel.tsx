import { useCallback, useRef, useState, type ReactNode } from 'react';
import { uuidV4 } from '../common/ids';
import { formatValue } from '../common/format';
import { propertyView } from './store/propertyViewStore';
import { workspaceTabs } from './store/workspaceTabsStore';
import { NumberField } from '../common/fields';
import { useDismiss } from './useDismiss';
import type { BuiltArea, Detalhamento } from './record/shape';
import { NEW_PROPERTY_NAME, TIPOLOGIAS } from './record/defaults';
import { builtAreaGeometryRemoved, builtAreaSum, chosenTipologias, terrainRemoved } from './record/derived';
import { DropTarget, ImportButton, ImportError, PointConfirmPanel } from './geometry/ImportControls';
import { TERRAIN_TARGET } from './geometry/geometryRecord';

// Areas read the same in every field, hint and total of the editor: up to two decimals.
const fmt = (v: number) => formatValue(v, 0);
const TERRAIN = TERRAIN_TARGET;

function GeometryBlock(props: {
  target: string;
  polygonName: string | null;
  hasPolygon: boolean;
  lat: number | null | undefined;
  lon: number | null | undefined;
  manual: boolean;
  area?: number | null | undefined;
  perimeter?: number | null | undefined;
  onRemove?: () => void;
  removeLabel: string;
}) {
  const { target, hasPolygon, polygonName, lat, lon, manual, onRemove, removeLabel, area, perimeter } = props;
  const hasPoint = typeof lat === 'number' && typeof lon === 'number';
  return (
    <DropTarget target={target} className="geo-block">
      <div className="geo-row">
        <span className="geo-key">Polígono</span>
        <span className="geo-value">{hasPolygon ? polygonName || 'definido' : 'não definido'}</span>
        {hasPolygon && (
          <button type="button" className="icon-btn" title="Editar polígono no mapa" onClick={() => propertyView.goEdit(target, 'polygon')}>
            ✎
          </button>
        )}
      </div>
      {hasPolygon && typeof area === 'number' && typeof perimeter === 'number' && (
        <div className="geo-row geo-metrics">
          <span className="geo-key">Cálculo</span>
          <span className="geo-value">
            {fmt(area)} m² · perímetro {fmt(perimeter)} m
          </span>
        </div>
      )}
      <div className="geo-row">
        <span className="geo-key">Ponto</span>
        <span className="geo-value">
          {hasPoint ? `${lat.toFixed(5)}, ${lon.toFixed(5)}${manual ? ' · manual' : ''}` : 'não definido'}
        </span>
        {hasPoint && (
          <button type="button" className="icon-btn" title="Editar ponto no mapa" onClick={() => propertyView.goEdit(target, 'point')}>
            ✎
          </button>
        )}
      </div>
      <div className="geo-actions">
        <ImportButton target={target} />
        <button type="button" className="btn-ghost" onClick={() => propertyView.goDraw(target)}>
          No mapa
        </button>
        {onRemove && (hasPolygon || hasPoint) && (
          <button type="button" className="btn-ghost" title={removeLabel} onClick={onRemove}>
            {removeLabel}
          </button>
        )}
      </div>
    </DropTarget>
  );
}

function TipologiaPicker({ d }: { d: Detalhamento }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(ref, open, close);
  const chosen = chosenTipologias(d);
  const toggle = (name: string) => {
    const next = chosen.includes(name) ? chosen.filter((n) => n !== name) : [...chosen, name];
    workspaceTabs.updateActiveField('detalhamento.tipologias', next);
    workspaceTabs.updateActiveField('detalhamento.tipologia', next[0] ?? null);
  };
  return (
    <div className="multi-check" ref={ref}>
      <button
        type="button"
        className="field-input multi-check-toggle"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {chosen.length === 0 ? 'Selecione…' : `${chosen.join(', ')} (${chosen.length})`}
      </button>
      {open && (
        <div className="multi-check-menu" role="listbox">
          {TIPOLOGIAS.map((name) => (
            <label key={name} className="multi-check-item">
              <input type="checkbox" checked={chosen.includes(name)} onChange={() => toggle(name)} /> {name}
            </label>
          ))}
        </div>
      )}
    </div>
  );
}

const NAME_MAX = 80;
const BUILT_NAME_MAX = 60;

/** Said once a text reaches its field's limit: typing or pasting more would be cut silently. */
function LimitNote({ text, max }: { text: string; max: number }) {
  if (text.length < max) return null;
  return <small className="field-note">Limite de {max} caracteres atingido — o que passar disso não entra.</small>;
}

export function DetailPanel({ d, freshness = null }: { d: Detalhamento; freshness?: ReactNode }) {
  const name = d.terrain_name ?? '';
  const blank = name.trim() === '';
  const auto = typeof d.area_m2 === 'number' && d.geojson != null ? d.area_m2 : null;
  const built = d.built_areas ?? [];
  const sum = builtAreaSum(d);
  const writeBuilt = (next: BuiltArea[]) => workspaceTabs.updateActiveField('detalhamento.built_areas', next);
  const patchBuilt = (id: string, change: Partial<BuiltArea>) =>
    writeBuilt(built.map((b) => (b.id === id ? { ...b, ...change } : b)));

  return (
    <aside className="detail-panel" aria-label="Detalhamento do Imóvel">
      <h2 className="panel-title">Detalhamento do Imóvel</h2>
      <label className="field">
        <span>
          Identificação do Imóvel <span className="required">*</span>
        </span>
        <input
          className={`field-input${blank ? ' is-missing' : ''}`}
          placeholder="ex.: Lote A · Setor 7"
          maxLength={NAME_MAX}
          value={name}
          onChange={(e) => {
            const text = e.target.value;
            workspaceTabs.updateActiveField('detalhamento.terrain_name', text === '' ? null : text);
            workspaceTabs.renameActive(text.trim() || NEW_PROPERTY_NAME);
          }}
        />
        {blank && <small className="field-warning">Obrigatório — informe uma identificação para este imóvel.</small>}
        <LimitNote text={name} max={NAME_MAX} />
      </label>
      {/* Not a label: a click on one of its check items must not reach the toggle. */}
      <div className="field">
        <span>Tipologia do Imóvel</span>
        <TipologiaPicker d={d} />
      </div>

      <h3 className="panel-section">Terreno</h3>
      <label className="field">
        <span>Área do terreno (m²)</span>
        <NumberField
          minDecimals={0}
          value={d.area_manual_m2}
          placeholder={auto !== null ? `auto: ${fmt(auto)}` : 'digite a área'}
          onChange={(v) => workspaceTabs.updateActiveField('detalhamento.area_manual_m2', v)}
        />
        {auto !== null && (
          <small className="field-hint">
            {typeof d.area_manual_m2 === 'number'
              ? `Manual — sobrepõe o automático (${fmt(auto)} m²).`
              : `Usando automático: ${fmt(auto)} m² · digite para sobrepor.`}
          </small>
        )}
      </label>
      <GeometryBlock
        target={TERRAIN}
        hasPolygon={d.geojson != null}
        polygonName={d.source_filename ?? null}
        lat={d.centroid_lat}
        lon={d.centroid_lon}
        manual={d.point_manual === true}
        area={d.area_m2}
        perimeter={d.perimeter_m}
        removeLabel="Remover polígono e ponto"
        onRemove={d.geojson != null ? () => workspaceTabs.updateActiveField('detalhamento', terrainRemoved(d)) : undefined}
      />
      {/* Only the terrain asks for a radius: a built area takes its first point as is. */}
      <PointConfirmPanel targetLabel={() => 'Terreno'} />

      <h3 className="panel-section">Área</h3>
      <label className="field">
        <span>Área Bruta Locável (m²)</span>
        <NumberField
          minDecimals={0}
          value={d.built_area_total_m2}
          placeholder={sum > 0 ? `auto: ${fmt(sum)}` : undefined}
          onChange={(v) => workspaceTabs.updateActiveField('detalhamento.built_area_total_m2', v)}
        />
      </label>
      <div className="panel-subhead">
        <span>Galpões{built.length > 0 ? ` (${built.length})` : ' — opcional'}</span>
        <button
          type="button"
          className="btn-ghost"
          onClick={() => writeBuilt([...built, { id: uuidV4(), name: `Galpão ${built.length + 1}`, area_m2: null }])}
        >
          Adicionar galpão
        </button>
      </div>
      {built.map((b) => {
        const bAuto = typeof b.area_m2 === 'number' && b.geojson != null ? b.area_m2 : null;
        return (
          <div key={b.id} className="built-card">
            <div className="built-head">
              <input
                className="field-input"
                placeholder="Nome (ex.: Galpão 1)"
                maxLength={BUILT_NAME_MAX}
                value={b.name}
                onChange={(e) => patchBuilt(b.id, { name: e.target.value })}
              />
              <button type="button" className="icon-btn" title="Remover galpão" onClick={() => writeBuilt(built.filter((x) => x.id !== b.id))}>
                ×
              </button>
            </div>
            <LimitNote text={b.name} max={BUILT_NAME_MAX} />
            <label className="field">
              <span>Área (m²)</span>
              <NumberField
                minDecimals={0}
                value={b.area_manual_m2}
                placeholder={bAuto !== null ? `auto: ${fmt(bAuto)}` : 'digite a área'}
                onChange={(v) => patchBuilt(b.id, { area_manual_m2: v })}
              />
            </label>
            <GeometryBlock
              target={b.id}
              hasPolygon={b.geojson != null}
              polygonName={b.source_filename ?? null}
              lat={b.centroid_lat}
              lon={b.centroid_lon}
              manual={b.point_manual === true}
              area={b.area_m2}
              perimeter={b.perimeter_m}
              removeLabel="Remover"
              onRemove={() => writeBuilt(built.map((x) => (x.id === b.id ? builtAreaGeometryRemoved(x) : x)))}
            />
          </div>
        );
      })}
      <ImportError />
      {freshness}
    </aside>
  );
}
