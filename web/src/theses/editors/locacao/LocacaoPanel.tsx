import { useState } from 'react';
import { uuidV4 } from '../../../common/ids';
import type { Indexacao, JsonObject } from '../../engine/types';
import { buildingLabel, buildingsOf, obrasOf, patchBuilding, type BuildingKind } from '../buildings';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { IndexEditor, MonthCountField, NEW_INDEXACAO, NumberField, ScenarioGrid, Segmented, Switch, type GridRow, type GridValue } from '../kit';
import { normalizedBuilding, normalizedField, num, storedBuilding, storedField } from '../slots';
import { newStep, rentPerMonth, stepsOf, type Degrau } from './locacaoOps';

const numberOrNull = (v: GridValue): number | null => (typeof v === 'number' ? v : null);

const STEPS_TEXT =
  'Aluguel travado por faixa de meses — R$/m²·mês fixo em cada faixa (sem reajuste). A faixa conta na mesma régua do "Início pagamento".';
const ANCHOR_TEXT =
  'Âncora dos aniversários do reajuste. 0 = indexa desde o fechamento (o aluguel já começa corrigido quando começa a pagar). Vazio = ancora no início do pagamento (começa na base, 1º reajuste 12 meses depois).';

/** The lease of each warehouse and yard of the focused scenario. */
export function LocacaoPanel(props: InputPanelProps) {
  const { scenarios, focus } = props;
  const focused = scenarios[focus] ?? scenarios[0];
  const obras = obrasOf(focused?.data);
  const items = [
    ...buildingsOf(obras, 'galpoes').map((b, k) => ({ kind: 'galpoes' as const, id: b.id, label: buildingLabel('galpoes', b, k) })),
    ...buildingsOf(obras, 'patios').map((b, k) => ({ kind: 'patios' as const, id: b.id, label: buildingLabel('patios', b, k) })),
  ];
  const [chosen, setChosen] = useState<string | null>(null);
  const selected = items.find((i) => i.id === chosen) ?? items[0];

  if (!focused || !selected) {
    return (
      <div className="ed-panel" data-panel="locacao">
        <p className="hint">Nenhum galpão ou pátio neste cenário — crie-os na aba Obras.</p>
      </div>
    );
  }
  return (
    <div className="ed-panel" data-panel="locacao">
      <div className="ed-chips" role="tablist" aria-label="Galpões e pátios">
        {items.map((i) => (
          <button
            key={i.id}
            type="button"
            role="tab"
            aria-selected={i.id === selected.id}
            className={`ed-chip${i.id === selected.id ? ' is-on' : ''}`}
            onClick={() => setChosen(i.id)}
          >
            {i.label}
          </button>
        ))}
      </div>
      <LeaseEditor {...props} focused={focused} kind={selected.kind} id={selected.id} nome={selected.label} />
    </div>
  );
}

function LeaseEditor(props: InputPanelProps & { focused: ScenarioSlot; kind: BuildingKind; id: string; nome: string }) {
  const { scenarios, focus, focused, kind, id, nome, writeGroup } = props;
  const storedNome = storedBuilding(focused, kind, id)?.nome;
  const write = (i: number, patch: JsonObject) => {
    const slot = scenarios[i];
    if (slot) writeGroup(i, 'obras', patchBuilding(obrasOf(slot.data), kind, id, typeof storedNome === 'string' ? storedNome : nome, patch));
  };
  const stored = (field: string) => (s: ScenarioSlot) => num(storedField(s, kind, id, field));
  const normalized = (field: string) => (s: ScenarioSlot) => num(normalizedField(s, kind, id, field));
  const effective = (field: string) => (s: ScenarioSlot) => stored(field)(s) ?? normalized(field)(s);

  const rows: GridRow[] = [
    { key: 'abl', label: 'ABL (m²)', kind: 'area', decimals: 0, suffix: 'm²', read: effective('abl_m2') },
    {
      key: 'aluguel',
      label: 'Aluguel / m²·mês',
      kind: 'money',
      read: stored('aluguel_m2_mes'),
      placeholder: normalized('aluguel_m2_mes'),
      write: (i, v) => write(i, { aluguel_m2_mes: numberOrNull(v) }),
    },
    {
      key: 'aluguel-mes',
      label: 'Aluguel / mês',
      kind: 'money',
      prefix: 'R$',
      read: (s) => rentPerMonth(effective('aluguel_m2_mes')(s), effective('abl_m2')(s)),
    },
    {
      key: 'pagamento',
      label: 'Início pagamento',
      kind: 'month',
      read: stored('pagamento_inicio_mes'),
      placeholder: (s) => normalized('pagamento_inicio_mes')(s) ?? 0,
      write: (i, v) => write(i, { pagamento_inicio_mes: numberOrNull(v) }),
    },
    {
      key: 'carencia',
      label: 'Carência aluguel',
      kind: 'month',
      read: stored('carencia_aluguel_meses'),
      placeholder: (s) => normalized('carencia_aluguel_meses')(s) ?? 0,
      write: (i, v) => write(i, { carencia_aluguel_meses: numberOrNull(v) }),
    },
    {
      key: 'prazo-contrato',
      label: 'Prazo contrato',
      kind: 'month',
      read: stored('prazo_contrato_meses'),
      placeholder: (s) => normalized('prazo_contrato_meses')(s) ?? 0,
      write: (i, v) => write(i, { prazo_contrato_meses: numberOrNull(v) }),
    },
  ];

  const here = storedBuilding(focused, kind, id) ?? {};
  const normalizedHere = normalizedBuilding(focused, kind, id);
  const modo = ((here.aluguel_modo as string | undefined) ?? (normalizedHere?.aluguel_modo as string | undefined)) === 'travado' ? 'travado' : 'indexado';
  const writeHere = (patch: JsonObject) => write(focus, patch);

  return (
    <section className="ed-section" aria-label={nome}>
      <ScenarioGrid scenarios={scenarios} rows={rows} focus={focus} />
      <div className="ed-item-row">
        <span className="ed-label">Modo do aluguel</span>
        <Segmented<'indexado' | 'travado'>
          label="Modo do aluguel"
          value={modo}
          options={[
            { value: 'indexado', label: 'Indexado' },
            { value: 'travado', label: 'Travado (degraus)' },
          ]}
          onChange={(v) => writeHere({ aluguel_modo: v })}
        />
      </div>
      {modo === 'travado' ? (
        <Steps steps={stepsOf(here)} onChange={(aluguel_degraus) => writeHere({ aluguel_degraus })} />
      ) : (
        <RentIndex focused={focused} here={here} normalized={normalizedHere} onChange={writeHere} />
      )}
    </section>
  );
}

function Steps({ steps, onChange }: { steps: Degrau[]; onChange: (steps: Degrau[]) => void }) {
  const patch = (id: string, p: Partial<Degrau>) => onChange(steps.map((s) => (s.id === id ? { ...s, ...p } : s)));
  return (
    <div className="ed-sub">
      <p className="hint">{STEPS_TEXT}</p>
      {steps.length > 0 && (
        <table className="steps-table">
          <thead>
            <tr>
              <th scope="col">De (mês)</th>
              <th scope="col">Até (mês)</th>
              <th scope="col">R$/m²·mês</th>
              <th scope="col" aria-label="remover" />
            </tr>
          </thead>
          <tbody>
            {steps.map((s, k) => (
              <tr key={s.id}>
                <td>
                  <MonthCountField label={`Faixa ${k + 1} · De (mês)`} value={s.de} onChange={(v) => patch(s.id, { de: v })} />
                </td>
                <td>
                  <MonthCountField label={`Faixa ${k + 1} · Até (mês)`} value={s.ate} onChange={(v) => patch(s.id, { ate: v })} />
                </td>
                <td>
                  <NumberField label={`Faixa ${k + 1} · R$/m²·mês`} value={s.valor_m2} max={10_000_000} onChange={(v) => patch(s.id, { valor_m2: v })} />
                </td>
                <td>
                  <button type="button" className="btn-icon" title="remover faixa" aria-label={`remover faixa ${k + 1}`} onClick={() => onChange(steps.filter((x) => x.id !== s.id))}>
                    ×
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div>
        <button type="button" className="btn-small" onClick={() => onChange([...steps, newStep(steps, uuidV4())])}>
          <span aria-hidden="true">+</span> Faixa
        </button>
      </div>
    </div>
  );
}

function RentIndex(props: { focused: ScenarioSlot; here: JsonObject; normalized: JsonObject | undefined; onChange: (patch: JsonObject) => void }) {
  const { focused, here, normalized, onChange } = props;
  // The switch shows the index the figures use: the engine reads an empty one as the
  // thesis-wide index of older theses. Until it answers, what is stored.
  const indexacao = (normalized ? normalized.reajuste_indexacao : here.reajuste_indexacao) as Indexacao | null | undefined;
  return (
    <div className="ed-sub">
      <p className="hint">{`Indexação do cenário em foco (${focused.nome}) — troque o foco no topo p/ editar a de outro cenário.`}</p>
      <Switch label="Indexação do Aluguel" checked={!!indexacao} onChange={(on) => onChange({ reajuste_indexacao: on ? NEW_INDEXACAO : null })} />
      {indexacao ? (
        <IndexEditor label="Indexação do Aluguel" value={indexacao} onChange={(next) => onChange({ reajuste_indexacao: next })} />
      ) : (
        <p className="hint">Sem reajuste — aluguel nominal.</p>
      )}
      <label className="ed-field ed-narrow">
        <span className="ed-label">Início indexação</span>
        <MonthCountField
          label="Início indexação"
          value={num(here.reajuste_inicio_mes)}
          placeholder={normalized?.reajuste_inicio_mes != null ? String(normalized.reajuste_inicio_mes) : 'mês (d0)'}
          onChange={(v) => onChange({ reajuste_inicio_mes: v })}
        />
        <small className="hint">mês (d0)</small>
      </label>
      <p className="hint">{ANCHOR_TEXT}</p>
    </div>
  );
}
