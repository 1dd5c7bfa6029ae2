import '../panels.css';
import { uuidV4 } from '../../../common/ids';
import type { CapParticipant, Indexacao, JsonObject } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { num, patchGroup, storedGroup, str } from '../groupPatch';
import {
  Field,
  IndexEditor,
  MonthCountField,
  NumberField,
  ScenarioGrid,
  Segmented,
  Switch,
  TextField,
  money,
  useEngineAnswer,
  useMacroSnapshot,
  type GridRow,
} from '../kit';
import {
  addParticipante,
  editParticipante,
  editTrava,
  isCash,
  participantesJson,
  pctSumOff,
  readParticipantes,
  removeParticipante,
  toggleTrava,
  travaOffered,
  type Participante,
} from './capTable';
import {
  addSaidaParcela,
  editSaidaParcela,
  parcelaAposTakeOut,
  putSaida,
  readSaidas,
  removeSaidaParcela,
  saidaOf,
  saidaPctOff,
  saidaPctSum,
  saidasJson,
  type PermutanteSaida,
} from './exitPlan';
import { cotasNoTakeOut, noiSaida, noiYoc, type NoiLine } from './figures';

const reais = (v: number | null | undefined) => (typeof v === 'number' ? `R$ ${money(v)}` : '—');

/** Parking of the swap partners' deferred payments starts, when switched on, at CDI. */
const PARKING_INDEXACAO: Indexacao = { indexer: 'cdi', mode: 'atualizando', spread: null, manual_rate: null, locked_rate: null };

function effective(slot: ScenarioSlot, key: string): unknown {
  return storedGroup(slot, 'equity')[key] ?? slot.normalized?.data.equity[key];
}

export function EquityPanel(props: InputPanelProps) {
  const { scenarios, focus, writeGroup } = props;
  const write = (i: number, change: JsonObject) => {
    const slot = scenarios[i];
    if (slot) writeGroup(i, 'equity', patchGroup(slot, 'equity', change));
  };
  const rows: GridRow[] = [
    {
      label: 'Exit cap rate',
      kind: 'pct',
      suffix: '%',
      max: 100,
      read: (s) => num(storedGroup(s, 'equity').exit_cap_rate),
      write: (i, v) => write(i, { exit_cap_rate: v }),
    },
    { label: 'Margem de dev (R$)', kind: 'money', prefix: 'R$', read: (s) => s.result?.eqc.devMargin ?? null },
    { label: 'YoC', kind: 'pct', suffix: '%', read: (s) => s.result?.eqc.yoc ?? null },
    { label: 'Dev spread', kind: 'pct', suffix: 'pp', read: (s) => s.result?.eqc.devSpread ?? null },
    { label: 'Equity necessário', kind: 'money', prefix: 'R$', read: (s) => s.result?.eqc.equityNec ?? null },
    { label: 'LTC', kind: 'pct', suffix: '%', read: (s) => s.result?.eqc.ltc ?? null },
    { label: 'LTV', kind: 'pct', suffix: '%', read: (s) => s.result?.eqc.ltv ?? null },
    { label: 'TIR equity', kind: 'pct', suffix: '% a.a.', read: (s) => s.result?.equityReturns.tirEquity ?? null },
    { label: 'MOIC', kind: 'num', suffix: 'x', read: (s) => s.result?.equityReturns.moicEquity ?? null },
  ];
  const slot = scenarios[focus];
  return (
    <div className="ed-panel tp-panel" data-panel="equity">
      <ScenarioGrid scenarios={scenarios} rows={rows} focus={focus} caption="Equity & retorno · por cenário" />
      {slot && <FocusedEquity slot={slot} write={(change) => write(focus, change)} />}
    </div>
  );
}

function NoiText({ line }: { line: NoiLine | null }) {
  if (!line) return <>—</>;
  return <>{`R$ ${money(line.anual, 0)}${line.m2Mes !== null ? ` · ${money(line.m2Mes)}/m²·mês` : ''}`}</>;
}

function FocusedEquity({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  const result = slot.result;
  const stored = storedGroup(slot, 'equity');
  const label = `Equity · ${slot.nome}`;
  const valMonthDefault = result?.flux.valMonthDefault ?? null;
  const yocDefault = result?.eqc.yocNoiMesDefault ?? null;
  const forma = str(effective(slot, 'take_out_forma'));
  const aporte = str(effective(slot, 'aporte_modo')) === 'conforme_obra' ? 'conforme_obra' : 'total_inicio';
  const hasPartners = !!result?.cap.participants.some((p) => p.papel === 'permutante');

  return (
    <section className="tp-focus" aria-label={label}>
      <h3 className="tp-title">
        Cenário em foco · <span className={`tp-scn scn-${slot.cor}`}>{slot.nome}</span>
      </h3>
      <div className="ed-section tp-noi">
        <Field label="NOI da saída · mês" hint={valMonthDefault !== null ? `default ${valMonthDefault}` : 'forward'}>
          <MonthCountField
            label={`${label} · NOI da saída · mês`}
            value={num(stored.valuation_noi_mes)}
            placeholder={result?.flux.valMonth !== null && result?.flux.valMonth !== undefined ? String(result.flux.valMonth) : undefined}
            onChange={(v) => write({ valuation_noi_mes: v })}
          />
        </Field>
        <Field label="NOI anual · saída">
          <span className="tp-ro">
            <NoiText line={noiSaida(result)} />
          </span>
        </Field>
        <Field label="NOI do YoC · mês" hint={yocDefault !== null ? `default ${yocDefault}` : 'regime'}>
          <MonthCountField
            label={`${label} · NOI do YoC · mês`}
            value={num(stored.yoc_noi_mes)}
            placeholder={result ? String(result.eqc.yocNoiMes) : undefined}
            onChange={(v) => write({ yoc_noi_mes: v })}
          />
        </Field>
        <Field label="NOI anual · YoC">
          <span className="tp-ro">
            <NoiText line={noiYoc(result)} />
          </span>
        </Field>
        <p className="hint tp-wide">
          Mês (0-based) de onde sai o NOI de cada valoração. Saída = forward (NOI × 12 ÷ exit cap = valor de venda). YoC = regime (NOI ÷
          CAPEX; o mesmo NOI dá o valor going-in e a margem de dev). Default dos dois = 12 meses após a renda começar (1º reajuste). O
          R$/m²·mês ao lado é o NOI ÷ ABL galpão (headline/vitrine).
        </p>
      </div>

      <CapTableEditor slot={slot} write={write} />

      <div className="ed-section">
        <div className="ed-section-title">Saída · take-out</div>
        <div className="tp-row">
          <Field label="Mês de saída" hint="estabilização">
            <MonthCountField label={`${label} · Mês de saída`} value={num(stored.take_out_mes)} onChange={(v) => write({ take_out_mes: v })} />
          </Field>
          <Field label="Custo de transação" hint="sobre o valor de saída">
            <NumberField
              label={`${label} · Custo de transação`}
              value={num(stored.custo_transacao_pct)}
              placeholder="0"
              max={100}
              onChange={(v) => write({ custo_transacao_pct: v })}
            />
          </Field>
        </div>
        <div className="tp-inline">
          <span className="ed-label">Forma:</span>
          <Segmented<'venda' | 'refi' | 'fii'>
            label="Forma do take-out"
            value={forma === 'refi' || forma === 'fii' || forma === 'venda' ? forma : null}
            options={[
              { value: 'venda', label: 'Venda' },
              { value: 'refi', label: 'Refi' },
              { value: 'fii', label: 'FII' },
            ]}
            onChange={(v) => write({ take_out_forma: v })}
          />
        </div>
      </div>

      {hasPartners && <PartnersPayout slot={slot} write={write} />}

      <div className="ed-section">
        <div className="ed-section-title">Aporte do equity (capital calls)</div>
        <Segmented<'total_inicio' | 'conforme_obra'>
          label="Aporte do equity"
          value={aporte}
          options={[
            { value: 'total_inicio', label: 'Total no início' },
            { value: 'conforme_obra', label: 'Conforme o desembolso' },
          ]}
          onChange={(v) => write({ aporte_modo: v })}
        />
      </div>
      <p className="hint">
        TIR · MOIC · DY · curva-J por participante aparecem no painel à direita. A distribuição do equity é pari-passu pelo capital de cada
        empresa (devolução de capital → resultado pro-rata).
      </p>
    </section>
  );
}

/** The engine's cap-table row of the k-th cash participant (same order as stored). */
function cashRow(slot: ScenarioSlot, k: number): CapParticipant | null {
  return slot.result?.cap.participants.filter((p) => p.isCash)[k] ?? null;
}

function CapTableEditor({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  // Typing reads the stored list (the engine's answer lags a keystroke behind); while no cash
  // participant is stored, the engine's reading shows its default "Investidor", stored on the first edit.
  const storedParts = readParticipantes(storedGroup(slot, 'equity').participantes);
  const parts = storedParts.some(isCash) ? storedParts : readParticipantes(slot.normalized?.data.equity.participantes ?? storedParts);
  const put = (next: Participante[]) => write({ participantes: participantesJson(next) });
  const lockable = travaOffered(parts);
  const cap = slot.result?.cap;
  const pctSum = cap?.pctSum ?? parts.filter(isCash).reduce((s, p) => s + Math.max(0, p.pct ?? 0), 0);
  const partners = cap?.participants.filter((p) => p.papel === 'permutante') ?? [];
  const label = `Equity · ${slot.nome}`;
  // Position of each cash participant among the cash ones: the engine lists them in that order.
  const cashOrder = parts.map((p, i) => parts.slice(0, i).filter(isCash).length);

  return (
    <div className="ed-section">
      <div className="ed-section-title">Estrutura do equity · cap table</div>
      {parts.map((p, i) => {
        if (!isCash(p)) return null;
        const cashIndex = cashOrder[i] ?? 0;
        const row = cashRow(slot, cashIndex);
        const name = `${label} · Participante ${cashIndex + 1}`;
        return (
          <div className="tp-card" key={p.id ?? `cash${i}`}>
            <div className="tp-row">
              <TextField
                label={`${name} · Empresa`}
                value={p.nome}
                placeholder="Empresa…"
                maxLength={120}
                onChange={(v) => put(editParticipante(parts, i, { nome: v, empresa_id: null }))}
              />
              <span className="tp-pct">
                <NumberField label={`${name} · %`} value={p.pct} max={100} onChange={(v) => put(editParticipante(parts, i, { pct: v }))} />
                <span className="hint">%</span>
              </span>
              <span className="tp-ro">{row ? `${reais(row.capital)} · ${money(row.ownershipPct)}%` : '—'}</span>
              <button type="button" className="btn-icon" title="remover participante" aria-label={`remover ${p.nome ?? 'participante'}`} onClick={() => put(removeParticipante(parts, i))}>
                ×
              </button>
            </div>
            {lockable && (
              <div className="tp-row">
                <span className="hint">{p.trava ? 'Travada · TIR fixa + bônus do excedente' : 'Pari-passu · segue a TIR do business'}</span>
                <button type="button" className={`btn-small${p.trava ? ' is-on' : ''}`} aria-pressed={!!p.trava} onClick={() => put(toggleTrava(parts, i))}>
                  {p.trava ? 'Travar: ON' : 'Travar'}
                </button>
                {p.trava && (
                  <>
                    <Field label="TIR fixa">
                      <NumberField label={`${name} · TIR fixa`} value={p.trava.tir_pct} max={1000} onChange={(v) => put(editTrava(parts, i, { tir_pct: v }))} />
                    </Field>
                    <Field label="Bônus (excedente)">
                      <NumberField label={`${name} · Bônus`} value={p.trava.bonus_pct} max={100} onChange={(v) => put(editTrava(parts, i, { bonus_pct: v }))} />
                    </Field>
                  </>
                )}
              </div>
            )}
          </div>
        );
      })}
      <div className="tp-row">
        <button type="button" className="btn-small" onClick={() => put(addParticipante(parts, uuidV4()))}>
          + Participante
        </button>
        <span className={`tp-sum${pctSumOff(pctSum) ? ' is-warn' : ''}`}>
          {`Σ cash ${money(pctSum)}%${pctSumOff(pctSum) ? ' · normalizo p/ 100% no cálculo' : ''}`}
        </span>
      </div>
      <p className="hint">Catálogo de empresas ainda não disponível: digite o nome.</p>
      {partners.length > 0 && (
        <div className="tp-partners">
          <div className="ed-section-title">Permutantes · entram via permuta-equity</div>
          <p className="hint">Direta/Travada e a indexação são definidos no Terreno / Obras — aqui é só leitura.</p>
          {partners.map((p) => (
            <PartnerCard key={p.key} partner={p} />
          ))}
        </div>
      )}
      <p className="hint">
        As empresas que põem o equity em dinheiro + o % de cada uma (soma 100%). O permutante entra automaticamente quando uma permuta é
        marcada como equity (abas Terreno · Obras) — o capital dele é o valor da permuta. A distribuição é pari-passu pelo capital de cada um.
      </p>
    </div>
  );
}

function PartnerCard({ partner }: { partner: CapParticipant }) {
  const travada = partner.modo === 'travada';
  const text = useEngineAnswer('index-text', travada && partner.prefIndexacao ? { spec: partner.prefIndexacao } : null);
  let detail = 'segue a TIR do business';
  if (travada) detail = partner.prefIndexacao ? `retorno travado: ${text.value?.short ?? '…'}` : 'defina a indexação no Terreno/Obras';
  return (
    <div className="tp-card tp-row">
      <span className="tp-partner-name">{partner.nome}</span>
      <span className="tp-ro">{`${reais(partner.capital)} · ${money(partner.ownershipPct)}%`}</span>
      <span className={`tp-badge${travada ? ' is-locked' : ''}`}>{travada ? 'Travada' : 'Direta'}</span>
      <span className="hint">{detail}</span>
    </div>
  );
}

function PartnersPayout({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  const takeOut = num(effective(slot, 'take_out_mes'));
  const saidas = readSaidas(storedGroup(slot, 'equity').permutante_saida);
  const partners = slot.result?.cap.participants.filter((p) => p.papel === 'permutante') ?? [];
  const put = (next: PermutanteSaida) => write({ permutante_saida: saidasJson(putSaida(saidas, next)) });
  const t = takeOut ?? 0;
  return (
    <div className="ed-section">
      <div className="ed-section-title">Pagamento dos permutantes</div>
      <p className="hint">
        {`Por default cada permutante recebe no take-out (mês ${t}). Mova a data ou parcele — se for pra frente, o caixa reserva só o VP (no índice de parking) e libera caixa no take-out.`}
      </p>
      {partners.map((p) => (
        <PartnerPlan key={p.key} partner={p} saida={saidaOf(saidas, p.key)} takeOut={takeOut} label={`Equity · ${slot.nome} · ${p.nome}`} put={put} />
      ))}
    </div>
  );
}

function PartnerPlan(props: {
  partner: CapParticipant;
  saida: PermutanteSaida;
  takeOut: number | null;
  label: string;
  put: (next: PermutanteSaida) => void;
}) {
  const { partner, saida, takeOut, label, put } = props;
  const macro = useMacroSnapshot();
  const rate = useEngineAnswer('index-rate', saida.forma === 'cotas' && partner.prefIndexacao ? { spec: partner.prefIndexacao, macro } : null);
  const t = takeOut ?? 0;
  return (
    <div className="tp-card">
      <div className="tp-row">
        <span className="tp-partner-name">{partner.nome}</span>
        <span className="tp-ro">{reais(partner.capital)}</span>
      </div>
      <div className="tp-inline">
        <span className="ed-label">Pago em:</span>
        <Segmented<'caixa' | 'cotas'>
          label={`${label} · Pago em`}
          value={saida.forma}
          options={[
            { value: 'caixa', label: 'Caixa' },
            { value: 'cotas', label: 'Cotas' },
          ]}
          onChange={(v) => put({ ...saida, forma: v })}
        />
        <span className="hint">{saida.forma === 'cotas' ? 'recebe em cotas · não sai do caixa' : 'sai como pagamento no fluxo'}</span>
      </div>
      {saida.forma === 'cotas' && (
        <p className="hint">
          {`≈ R$ ${money(cotasNoTakeOut(partner.capital, rate.value?.annual ?? null, takeOut))} em cotas no take-out (mês ${t}) · capital + índice travado`}
        </p>
      )}
      {saida.parcelas.length === 0 ? (
        <p className="hint">{`Recebe no take-out (mês ${t}). Adicione parcelas p/ mudar — pra frente rende parking, pra trás antecipa.`}</p>
      ) : (
        <table className="tp-parcelas">
          <thead>
            <tr>
              <th scope="col">Mês</th>
              <th scope="col">% do direito</th>
              <th scope="col" aria-label="remover" />
            </tr>
          </thead>
          <tbody>
            {saida.parcelas.map((p, i) => (
              <tr key={p.id}>
                <td>
                  <MonthCountField label={`${label} · Parcela ${i + 1} · Mês`} value={p.mes} onChange={(v) => put(editSaidaParcela(saida, i, { mes: v }))} />
                </td>
                <td>
                  <NumberField label={`${label} · Parcela ${i + 1} · %`} value={p.pct} max={100} onChange={(v) => put(editSaidaParcela(saida, i, { pct: v }))} />
                </td>
                <td>
                  <button type="button" className="btn-icon" title="remover parcela" aria-label={`remover parcela ${i + 1}`} onClick={() => put(removeSaidaParcela(saida, i))}>
                    ×
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {saidaPctOff(saida.parcelas) && <p className="tp-warn">{`Σ ${money(saidaPctSum(saida.parcelas))}% · normalizo p/ 100% no cálculo`}</p>}
      <button type="button" className="btn-small" onClick={() => put(addSaidaParcela(saida, uuidV4(), takeOut))}>
        + Parcela
      </button>
      {parcelaAposTakeOut(saida, takeOut) && (
        <div className="tp-reserve-index">
          <Switch
            label="Índice de parking (reserva pra frente)"
            checked={!!saida.indexacao_parking}
            onChange={(on) => put({ ...saida, indexacao_parking: on ? PARKING_INDEXACAO : null })}
          />
          {saida.indexacao_parking ? (
            <>
              <IndexEditor label={`${label} · Parking`} value={saida.indexacao_parking} onChange={(next) => put({ ...saida, indexacao_parking: next })} />
              <p className="hint">
                O caixa reserva só o VP (descontado por esse índice) e ele cresce até o pagamento — liberando caixa pro equity no take-out.
              </p>
            </>
          ) : (
            <p className="hint">Sem índice de parking: o caixa reserva o valor cheio da parcela.</p>
          )}
        </div>
      )}
    </div>
  );
}
