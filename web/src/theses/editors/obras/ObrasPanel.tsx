import { useState } from 'react';
import { uuidV4 } from '../../../common/ids';
import type { JsonObject } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import {
  addBuilding,
  buildingLabel,
  buildingsAcross,
  buildingTerm,
  costFromPerM2,
  deleteBuilding,
  obrasOf,
  patchBuilding,
  perM2FromCost,
  renameBuilding,
  type BuildingKind,
} from '../buildings';
import { CurveEditor, ScenarioGrid, SourcePicker, TextField, type GridRow, type GridValue } from '../kit';
import { normalizedBuilding, normalizedField, num, storedBuilding, storedField } from '../slots';
import { CostItems } from './CostItems';
import { SoftCosts } from './SoftCosts';

type Selection = { kind: BuildingKind; id: string } | 'soft';

const numberOrNull = (v: GridValue): number | null => (typeof v === 'number' ? v : null);

/** The per-scenario figures on top of the tab, from each scenario's engine answer. */
function figureRows(): GridRow[] {
  const cc = (s: ScenarioSlot) => s.result?.cc;
  return [
    { key: 'f-prazo', label: 'Prazo obra', kind: 'month', suffix: 'm', read: (s) => cc(s)?.prazo ?? null },
    { key: 'f-abl', label: 'ABL total', kind: 'area', decimals: 0, suffix: 'm²', read: (s) => s.result?.loc.ablTotal ?? null },
    { key: 'f-custo', label: 'Custo obra', kind: 'money', decimals: 0, prefix: 'R$', read: (s) => cc(s)?.custoObra ?? null },
    { key: 'f-soft', label: 'Soft costs', kind: 'money', decimals: 0, prefix: 'R$', read: (s) => cc(s)?.softTotal ?? null },
    { key: 'f-capex', label: 'CAPEX total', kind: 'money', decimals: 0, prefix: 'R$', read: (s) => cc(s)?.capexTotal ?? null },
    { key: 'f-cash', label: 'CAPEX em cash', kind: 'money', decimals: 0, prefix: 'R$', read: (s) => cc(s)?.capexCash ?? null },
  ];
}

export function ObrasPanel(props: InputPanelProps) {
  const { scenarios, focus, writeGroup, writeThesis, thesis } = props;
  const datas = scenarios.map((s) => s.data);
  const galpoes = buildingsAcross(datas, 'galpoes', focus);
  const patios = buildingsAcross(datas, 'patios', focus);
  const [chosen, setChosen] = useState<Selection | null>(null);

  const exists = (sel: Selection | null) =>
    sel === 'soft' || (sel !== null && (sel.kind === 'galpoes' ? galpoes : patios).some((b) => b.id === sel.id));
  const first: Selection = galpoes[0] ? { kind: 'galpoes', id: galpoes[0].id } : patios[0] ? { kind: 'patios', id: patios[0].id } : 'soft';
  const selection: Selection = chosen !== null && exists(chosen) ? chosen : first;

  const focused = scenarios[focus] ?? scenarios[0];
  const focusedObras = obrasOf(focused?.data);
  const writeObras = (i: number, obras: JsonObject) => writeGroup(i, 'obras', obras);

  const add = (kind: BuildingKind) => {
    const id = uuidV4();
    writeThesis(addBuilding(thesis, kind, focus, id));
    setChosen({ kind, id });
  };

  const prazoRow: GridRow = {
    key: 'prazo-geral',
    label: 'Prazo da obra (m)',
    hint: 'itens sem prazo próprio',
    kind: 'month',
    read: (s) => num(obrasOf(s.data).prazo_meses),
    placeholder: (s) => num(s.normalized?.data.obras.prazo_meses),
    write: (i, v) => writeObras(i, { ...obrasOf(scenarios[i]?.data), prazo_meses: numberOrNull(v) }),
  };

  return (
    <div className="ed-panel" data-panel="obras">
      <ScenarioGrid scenarios={scenarios} rows={[...figureRows(), prazoRow]} focus={focus} />
      {focused && (
        <SourcePicker
          label="Fonte da obra (galpões + pátios)"
          value={(focusedObras.fonte_financiamento as string | undefined) ?? (focused.normalized?.data.obras.fonte_financiamento as string | undefined)}
          pct={num(focusedObras.fonte_cri_pct)}
          onChange={({ fonte, pct }) => writeObras(focus, { ...focusedObras, fonte_financiamento: fonte, fonte_cri_pct: pct })}
        />
      )}
      <p className="hint">As tabelas abaixo são por cenário (colunas CB · C1 …). O foco controla a curva de desembolso e os soft costs.</p>
      <div className="ed-chips" role="tablist" aria-label="Itens da obra">
        {galpoes.map((b, k) => (
          <Chip key={b.id} on={selection !== 'soft' && selection.id === b.id} onClick={() => setChosen({ kind: 'galpoes', id: b.id })}>
            {buildingLabel('galpoes', b, k)}
          </Chip>
        ))}
        {patios.map((b, k) => (
          <Chip key={b.id} on={selection !== 'soft' && selection.id === b.id} onClick={() => setChosen({ kind: 'patios', id: b.id })}>
            {buildingLabel('patios', b, k)}
          </Chip>
        ))}
        <Chip on={selection === 'soft'} onClick={() => setChosen('soft')}>
          Soft costs
        </Chip>
        <button type="button" className="btn-small" title="adicionar galpão (em todos os cenários)" onClick={() => add('galpoes')}>
          <span aria-hidden="true">+</span> galpão
        </button>
        <button type="button" className="btn-small" title="adicionar pátio (em todos os cenários)" onClick={() => add('patios')}>
          <span aria-hidden="true">+</span> pátio
        </button>
      </div>
      {selection === 'soft' ? (
        <SoftCosts {...props} />
      ) : (
        <BuildingEditor
          {...props}
          kind={selection.kind}
          id={selection.id}
          position={(selection.kind === 'galpoes' ? galpoes : patios).findIndex((b) => b.id === selection.id)}
        />
      )}
    </div>
  );
}

function Chip(props: { on: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button type="button" role="tab" aria-selected={props.on} className={`ed-chip${props.on ? ' is-on' : ''}`} onClick={props.onClick}>
      {props.children}
    </button>
  );
}

function BuildingEditor(props: InputPanelProps & { kind: BuildingKind; id: string; position: number }) {
  const { scenarios, focus, kind, id, writeGroup, writeThesis, thesis } = props;
  const focused = scenarios[focus] ?? scenarios[0];
  const across = buildingsAcross(
    scenarios.map((s) => s.data),
    kind,
    focus,
  ).find((b) => b.id === id);
  const nome = typeof across?.nome === 'string' ? across.nome : null;
  const shownName = buildingLabel(kind, across ?? {}, props.position);
  const thing = kind === 'galpoes' ? 'galpão' : 'pátio';

  const write = (i: number, patch: JsonObject) => {
    const slot = scenarios[i];
    if (!slot) return;
    writeGroup(i, 'obras', patchBuilding(obrasOf(slot.data), kind, id, nome ?? shownName, patch));
  };
  const stored = (field: string) => (s: ScenarioSlot) => num(storedField(s, kind, id, field));
  const normalized = (field: string) => (s: ScenarioSlot) => num(normalizedField(s, kind, id, field));
  const abl = (s: ScenarioSlot) => num(storedField(s, kind, id, 'abl_m2')) ?? num(normalizedField(s, kind, id, 'abl_m2'));
  const custo = (s: ScenarioSlot) => num(storedField(s, kind, id, 'custo_total')) ?? num(normalizedField(s, kind, id, 'custo_total'));
  const thesisTerm = (s: ScenarioSlot) => num(s.normalized?.data.obras.prazo_meses) ?? num(obrasOf(s.data).prazo_meses) ?? 0;

  const rows: GridRow[] = [
    { key: 'abl', label: 'ABL (m²)', kind: 'area', read: stored('abl_m2'), placeholder: normalized('abl_m2'), write: (i, v) => write(i, { abl_m2: numberOrNull(v) }) },
    { key: 'custo', label: 'Custo total', kind: 'money', read: stored('custo_total'), placeholder: normalized('custo_total'), write: (i, v) => write(i, { custo_total: numberOrNull(v) }) },
    {
      key: 'custo-m2',
      label: 'Custo / m²',
      kind: 'money',
      delta: true,
      read: (s) => perM2FromCost(custo(s), abl(s)),
      disabled: (s) => !((abl(s) ?? 0) > 0),
      write: (i, v) => {
        const s = scenarios[i];
        if (s) write(i, { custo_total: costFromPerM2(numberOrNull(v), abl(s)) });
      },
    },
    { key: 'inicio', label: 'Início (mês)', kind: 'month', read: stored('inicio_mes'), placeholder: (s) => normalized('inicio_mes')(s) ?? 0, write: (i, v) => write(i, { inicio_mes: numberOrNull(v) }) },
    {
      key: 'prazo',
      label: 'Prazo (m)',
      kind: 'month',
      read: stored('prazo_meses'),
      placeholder: (s) => normalized('prazo_meses')(s) ?? (thesisTerm(s) || null),
      write: (i, v) => write(i, { prazo_meses: numberOrNull(v) }),
    },
  ];

  const focusedStored = storedBuilding(focused, kind, id);
  const focusedNormalized = normalizedBuilding(focused, kind, id);
  const term = focused ? buildingTerm(focusedStored?.prazo_meses != null ? focusedStored : (focusedNormalized ?? focusedStored), thesisTerm(focused)) : 0;

  return (
    <section className="ed-section" aria-label={shownName}>
      <div className="ed-row">
        <label className="ed-field">
          <span className="ed-label">Nome</span>
          <TextField
            label={`Nome do ${thing}`}
            value={nome}
            placeholder={shownName}
            maxLength={80}
            onChange={(v) => writeThesis(renameBuilding(thesis, kind, id, v))}
          />
        </label>
        <button
          type="button"
          className="btn-small is-danger"
          title={`Excluir este ${thing} (em todos os cenários)`}
          onClick={() => writeThesis(deleteBuilding(thesis, kind, id))}
        >
          Excluir
        </button>
      </div>
      <ScenarioGrid scenarios={scenarios} rows={rows} focus={focus} />
      {focused && (
        <>
          <CurveEditor
            title="Curva de desembolso"
            label={`Curva de desembolso · ${focused.nome}`}
            curva={focusedStored?.curva}
            months={term}
            total={custo(focused)}
            showDefault
            onChange={(curva) => write(focus, { curva })}
          />
          <CostItems
            {...props}
            slot={focused}
            building={{ ...focusedStored, id }}
            ownerWord={thing}
            onChange={(patch) => write(focus, patch)}
          />
        </>
      )}
    </section>
  );
}
