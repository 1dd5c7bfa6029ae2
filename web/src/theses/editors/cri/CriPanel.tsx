import '../panels.css';
import { uuidV4 } from '../../../common/ids';
import type { Indexacao, JsonObject } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { ReserveRows } from './ReserveRows';
import { bool, list, normalizedGroup, num, patchGroup, storedGroup, str } from '../groupPatch';
import {
  Field,
  IndexEditor,
  MonthCountField,
  NumberField,
  ScenarioGrid,
  Segmented,
  Switch,
  TextField,
  completeIndexacao,
  money,
  type GridRow,
} from '../kit';

const reais = (v: number | null | undefined) => (typeof v === 'number' ? `R$ ${money(v)}` : '—');
const pct = (v: number | null | undefined) => (typeof v === 'number' ? `${money(v)}%` : '—');

/** A stored CRI field, else the engine's reading of it. */
function effective(slot: ScenarioSlot, key: string): unknown {
  return storedGroup(slot, 'cri')[key] ?? normalizedGroup(slot, 'cri')?.[key];
}

export function CriPanel(props: InputPanelProps) {
  const { scenarios, focus, writeGroup } = props;
  const write = (i: number, change: JsonObject) => {
    const slot = scenarios[i];
    if (slot) writeGroup(i, 'cri', patchGroup(slot, 'cri', change));
  };
  const stored = (slot: ScenarioSlot, key: string) => num(storedGroup(slot, 'cri')[key]);
  const rows: GridRow[] = [
    { label: 'Volume (bruto)', kind: 'money', read: (s) => stored(s, 'volume_bruto'), write: (i, v) => write(i, { volume_bruto: v }) },
    { label: 'Capacidade NOI', kind: 'money', prefix: 'R$', read: (s) => s.result?.criTab.capacidadeNoi ?? null },
    { label: 'Máx CRI (VP do NOI)', kind: 'money', prefix: 'R$', read: (s) => s.result?.criTab.maxCriVp ?? null },
    {
      label: 'Fee estrut.',
      kind: 'pct',
      suffix: '%',
      max: 100,
      read: (s) => stored(s, 'fee_estruturacao_pct'),
      write: (i, v) => write(i, { fee_estruturacao_pct: v }),
    },
    { label: 'Fee em R$', kind: 'money', prefix: 'R$', read: (s) => s.result?.cri.feeValor ?? null },
    { label: 'Nominal a.a.', kind: 'pct', suffix: '%', read: (s) => s.result?.cri.nominalAnnual ?? null },
    {
      label: 'Amortização',
      kind: 'month',
      hint: 'meses',
      read: (s) => stored(s, 'duration_meses'),
      write: (i, v) => write(i, { duration_meses: v }),
    },
    {
      label: 'Carência',
      kind: 'month',
      hint: 'meses',
      read: (s) => stored(s, 'carencia_meses'),
      placeholder: () => 0,
      write: (i, v) => write(i, { carencia_meses: v }),
    },
    { label: 'Prazo total', kind: 'month', suffix: 'm', read: (s) => s.result?.cri.durationTotal ?? null },
  ];
  const slot = scenarios[focus];
  return (
    <div className="ed-panel tp-panel" data-panel="cri">
      <ScenarioGrid scenarios={scenarios} rows={rows} focus={focus} caption="CRI · por cenário" />
      {slot && <FocusedCri slot={slot} write={(change) => write(focus, change)} />}
    </div>
  );
}

function FocusedCri({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  const cri = slot.result?.cri;
  const indexacao = completeIndexacao(effective(slot, 'indexacao'));
  const storedPos = storedGroup(slot, 'cri').indexacao_pos;
  const pos = (storedPos === undefined ? normalizedGroup(slot, 'cri')?.indexacao_pos : storedPos) as Indexacao | null | undefined;
  const liberacao = str(effective(slot, 'liberacao_modo')) === 'conforme_custo' ? 'conforme_custo' : 'total_inicio';
  const periodicidade = (str(effective(slot, 'periodicidade_chamada')) ?? 'mensal') as 'mensal' | 'trimestral' | 'semestral' | 'anual';
  const zerar = bool(effective(slot, 'zerar_na_venda'));
  const label = `CRI · ${slot.nome}`;

  return (
    <section className="tp-focus" aria-label={label}>
      <h3 className="tp-title">
        Cenário em foco · <span className={`tp-scn scn-${slot.cor}`}>{slot.nome}</span>
      </h3>
      <div className="ed-section">
        <div className="ed-section-title">Taxa do CRI</div>
        <IndexEditor label={`${label} · Indexação`} value={indexacao} onChange={(next) => write({ indexacao: next })} />
        <dl className="tp-figures">
          <dt>
            Indexador mensal <small className="hint">equiv.</small>
          </dt>
          <dd>{pct(cri?.indexerMensal)}</dd>
          <dt>
            Taxa nominal a.a. <small className="hint">{pos ? 'obra' : 'índice + spread'}</small>
          </dt>
          <dd>{pct(cri?.nominalAnnual)}</dd>
          <dt>Taxa nominal mensal</dt>
          <dd>{pct(cri?.nominalMensal)}</dd>
        </dl>
        <Switch
          label="Taxa diferente pós-habite-se"
          checked={!!pos}
          onChange={(on) => write({ indexacao_pos: on ? { ...indexacao } : null })}
        />
        {pos && (
          <>
            <Field label="Habite-se · mês" hint="fim da obra">
              <MonthCountField
                label={`${label} · Habite-se`}
                value={num(storedGroup(slot, 'cri').habite_se_mes)}
                placeholder={cri ? String(cri.habiteSeMes) : undefined}
                onChange={(v) => write({ habite_se_mes: v })}
              />
            </Field>
            <IndexEditor label={`${label} · Indexação pós-habite-se`} value={pos} onChange={(next) => write({ indexacao_pos: next })} />
            <dl className="tp-figures">
              <dt>Taxa pós a.a.</dt>
              <dd>{pct(cri?.nominalAnnualPos)}</dd>
              <dt>Taxa pós mensal</dt>
              <dd>{pct(cri?.nominalMensalPos)}</dd>
            </dl>
          </>
        )}
      </div>

      <div className="ed-section">
        <div className="ed-section-title">Liberação do CRI</div>
        <p className="hint">
          O que o CRI financia agora é definido por custo — o botão “fonte” (Proporcional / CRI / Equity) em cada custo, nas abas Terreno
          (terreno e ITBI) e Obras (obra e soft costs). Aqui só o timing da liberação:
        </p>
        <Segmented<'conforme_custo' | 'total_inicio'>
          label="Liberação do CRI"
          value={liberacao}
          options={[
            { value: 'conforme_custo', label: 'Conforme o desembolso' },
            { value: 'total_inicio', label: 'Total no início' },
          ]}
          onChange={(v) => write({ liberacao_modo: v })}
        />
        {liberacao === 'conforme_custo' ? (
          <>
            <p className="hint">
              Libera seguindo a curva de desembolso dos custos financiados pelo CRI (fonte por custo), totalizando o volume — acompanha o
              parcelamento e paga menos juros na fase de obra.
            </p>
            <div className="tp-inline">
              <span className="ed-label">Periodicidade de chamada</span>
              <Segmented<'mensal' | 'trimestral' | 'semestral' | 'anual'>
                label="Periodicidade de chamada"
                value={periodicidade}
                options={[
                  { value: 'mensal', label: 'Mensal' },
                  { value: 'trimestral', label: 'Trimestral' },
                  { value: 'semestral', label: 'Semestral' },
                  { value: 'anual', label: 'Anual' },
                ]}
                onChange={(v) => write({ periodicidade_chamada: v })}
              />
            </div>
          </>
        ) : (
          <p className="hint">Principal liberado integralmente no mês 0 — juros sobre o valor cheio desde o início (não acompanha o parcelamento).</p>
        )}
      </div>

      <ServiceReserve slot={slot} write={write} />

      <div className="ed-section">
        <div className="ed-section-title">Saída do CRI</div>
        <p className="hint">
          O saldo devedor já é abatido do preço de venda. Ligado, cobra a multa de pré-pagamento sobre esse saldo — reduz o caixa do equity na
          saída.
        </p>
        <Switch label="Zerar CRI na venda (liquida o saldo na saída)" checked={zerar} onChange={(on) => write({ zerar_na_venda: on })} />
        {zerar && (
          <Field label="Taxa de pré-pagamento" hint="% do saldo na saída">
            <NumberField
              label={`${label} · Taxa de pré-pagamento`}
              value={num(storedGroup(slot, 'cri').pre_pagamento_pct)}
              max={100}
              onChange={(v) => write({ pre_pagamento_pct: v })}
            />
          </Field>
        )}
      </div>

      <Proposals slot={slot} write={write} />
    </section>
  );
}

function ServiceReserve({ slot, write }: { slot: ScenarioSlot; write: (c: JsonObject) => void }) {
  const eqc = slot.result?.eqc;
  const takeOutOn = bool(effective(slot, 'juros_carencia_take_out'));
  const takeOutAvailable = !!eqc && eqc.takeOutE !== null && eqc.takeOutE <= eqc.obraEnd;
  const label = `CRI · ${slot.nome}`;

  return (
    <div className="ed-section">
      <div className="ed-section-title">Reserva de serviço</div>
      <p className="hint">
        DSRA e PMTs são garantia parada na conta vinculada — não pagam o serviço (quem paga o juros/parcela é o equity). Rendem indexadas e
        voltam (principal + rendimento) na venda: a parte CRI quita o CRI, a sobra vai pro equity. O descasamento é o equity cobrindo o buraco
        pós-obra.
      </p>

      <ReserveRows
        label={label}
        fields={{ stored: (key) => storedGroup(slot, 'cri')[key], normalized: (key) => normalizedGroup(slot, 'cri')?.[key], write }}
        amounts={{ dsra: reais(eqc?.reservaDsra), pmts: reais(eqc?.reservaPmts), carry: reais(eqc?.carregoDesc) }}
      />

      <div className="tp-reserve">
        <Switch
          label="Pagar juros da carência no take-out (da venda)"
          checked={takeOutOn}
          disabled={!takeOutAvailable && !takeOutOn}
          onChange={(on) => write({ juros_carencia_take_out: on })}
        />
        <p className="hint">
          {takeOutAvailable
            ? 'O juros acumulado da carência não sai do equity nem é capitalizado no CRI — acumula e é quitado de uma vez na venda no take-out (deságio no exit).'
            : 'Disponível só quando o take-out cai DENTRO da obra (take-out ≤ fim da obra).'}
        </p>
        {takeOutOn && <p className="tp-line">{`Juros diferido pro take-out: ${reais(eqc?.jurosDiferido)}`}</p>}
      </div>

      <dl className="tp-figures">
        <dt>Reserva parada (garantia)</dt>
        <dd>{reais(eqc?.reservaParada)}</dd>
        <dt>· pelo CRI (dentro do volume)</dt>
        <dd>{reais(eqc?.reservaParadaCri)}</dd>
        <dt>· pelo equity (aporte)</dt>
        <dd>{reais(eqc?.reservaParadaEquity)}</dd>
        {eqc && eqc.rendimentoReserva > 0 && (
          <>
            <dt>·· rende indexada → volta pro equity</dt>
            <dd>{`+ ${reais(eqc.rendimentoReserva)}`}</dd>
          </>
        )}
        <dt>Carrego — o equity paga o serviço</dt>
        <dd>{reais(eqc?.carregoEquity)}</dd>
        <dt>Juros carência — quitado na venda (take-out)</dt>
        <dd>{reais(eqc?.jurosDiferido)}</dd>
        <dt>LTC (dívida = volume)</dt>
        <dd>{pct(eqc?.ltc)}</dd>
      </dl>
      <p className="hint">
        DSRA e PMTs = garantia parada (não pagam o serviço; o equity paga). Origem = quem FINANCIA a reserva: CRI (dentro do volume) · Equity
        (sobe o aporte) · Híbrido (split %). A reserva volta (+ rendimento) na venda.
      </p>
    </div>
  );
}

/** "Proposta de CRI · instituições": who offered the CRI; no figure reads it. */
function Proposals({ slot, write }: { slot: ScenarioSlot; write: (c: JsonObject) => void }) {
  const propostas = list(storedGroup(slot, 'cri').propostas);
  const put = (next: JsonObject[]) => write({ propostas: next });
  return (
    <div className="ed-section">
      <div className="ed-section-title">Proposta de CRI · instituições</div>
      <p className="hint">Quem ofertou este CRI neste cenário — só pra lembrar de quem é a proposta; não entra no cálculo.</p>
      {propostas.map((p, i) => (
        <div className="tp-row" key={str(p.id) ?? i}>
          <TextField
            label={`CRI · ${slot.nome} · Proposta ${i + 1}`}
            value={str(p.nome)}
            placeholder="Empresa da proposta…"
            maxLength={120}
            onChange={(v) => put(propostas.map((q, k) => (k === i ? { ...q, nome: v, empresa_id: null } : q)))}
          />
          <button type="button" className="btn-icon" title="remover proposta" aria-label={`remover proposta ${i + 1}`} onClick={() => put(propostas.filter((_, k) => k !== i))}>
            ×
          </button>
        </div>
      ))}
      <button type="button" className="btn-small" onClick={() => put([...propostas, { id: uuidV4(), empresa_id: null, nome: null }])}>
        + Adicionar empresa
      </button>
      <p className="hint">Catálogo de empresas ainda não disponível: digite o nome.</p>
    </div>
  );
}

