import '../panels.css';
import { useState } from 'react';
import type { JsonObject } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { bool, normalizedGroup, num, patchGroup, storedGroup, str } from '../groupPatch';
import { Field, MonthCountField, NumberField, ScenarioGrid, Segmented, SourcePicker, SwapFields, Switch, money, type GridRow } from '../kit';
import { NUMBER_LIMITS } from '../../../common/numericTyping';
import { zerarOffer } from './fonte';
import {
  MAX_PARCELAS,
  cashPart,
  editParcelaMes,
  editParcelaPct,
  editParcelaValor,
  m2FromValor,
  parcelaDiluida,
  parcelaMes,
  parcelasJson,
  parcelasTotal,
  readParcelas,
  setParcelaCount,
  valorFromM2,
  type Parcela,
} from './landPayment';

/** A stored value, else the engine's reading of it (its default or migration). */
function effective(slot: ScenarioSlot, key: string): unknown {
  const stored = storedGroup(slot, 'terreno')[key];
  return stored ?? normalizedGroup(slot, 'terreno')?.[key];
}

const area = (slot: ScenarioSlot) => num(effective(slot, 'area_total_m2'));
const valor = (slot: ScenarioSlot) => num(effective(slot, 'valor'));

export function TerrenoPanel(props: InputPanelProps) {
  const { scenarios, focus, writeGroup } = props;
  const write = (i: number, change: JsonObject) => {
    const slot = scenarios[i];
    if (slot) writeGroup(i, 'terreno', patchGroup(slot, 'terreno', change));
  };
  const stored = (slot: ScenarioSlot, key: string) => storedGroup(slot, 'terreno')[key] as number | null | undefined;
  const fromEngine = (slot: ScenarioSlot, key: string) => num(normalizedGroup(slot, 'terreno')?.[key]);

  const rows: GridRow[] = [
    {
      label: 'Área total',
      kind: 'area',
      suffix: 'm²',
      read: (s) => stored(s, 'area_total_m2'),
      placeholder: (s) => fromEngine(s, 'area_total_m2'),
      write: (i, v) => write(i, { area_total_m2: v }),
    },
    {
      label: 'Valor',
      kind: 'money',
      read: (s) => stored(s, 'valor'),
      placeholder: (s) => fromEngine(s, 'valor'),
      write: (i, v) => write(i, { valor: v }),
    },
    {
      label: 'Valor / m²',
      kind: 'money',
      max: NUMBER_LIMITS.perM2,
      read: (s) => m2FromValor(valor(s), area(s)),
      write: (i, v) => {
        const slot = scenarios[i];
        if (slot) write(i, { valor: valorFromM2(typeof v === 'number' ? v : null, area(slot)) });
      },
      disabled: (s) => !area(s),
    },
    {
      label: 'Permuta',
      kind: 'pct',
      suffix: '%',
      max: 100,
      read: (s) => stored(s, 'permuta_pct'),
      placeholder: (s) => fromEngine(s, 'permuta_pct') ?? 0,
      write: (i, v) => write(i, { permuta_pct: v }),
    },
    {
      label: 'ITBI',
      kind: 'pct',
      suffix: '%',
      max: 100,
      read: (s) => stored(s, 'itbi_pct'),
      placeholder: (s) => fromEngine(s, 'itbi_pct') ?? 0,
      write: (i, v) => write(i, { itbi_pct: v }),
    },
    { label: 'Valor ITBI', kind: 'money', prefix: 'R$', read: (s) => s.result?.cc.itbi ?? null },
  ];

  const slot = scenarios[focus];
  return (
    <div className="ed-panel tp-panel" data-panel="terreno">
      <ScenarioGrid scenarios={scenarios} rows={rows} focus={focus} caption="Terreno · por cenário" />
      {slot && <FocusedLand slot={slot} write={(change) => write(focus, change)} />}
    </div>
  );
}

function FocusedLand({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  const stored = storedGroup(slot, 'terreno');
  const normalized = normalizedGroup(slot, 'terreno');
  const owner = str(effective(slot, 'owner_name'));
  const fonte = str(effective(slot, 'fonte_financiamento')) ?? 'equity';
  const zerar = zerarOffer(fonte, slot.result?.eqc?.criUso?.terrenoPctZerar);
  const permuta = num(effective(slot, 'permuta_pct')) ?? 0;
  const received = slot.result?.permutaTakeOut?.find((p) => p.srcId === 'terreno')?.valor ?? null;
  const takeOut = num(slot.normalized?.data.equity.take_out_mes);

  return (
    <section className="tp-focus" aria-label={`Terreno · ${slot.nome}`}>
      <h3 className="tp-title">
        Cenário em foco · <span className={`tp-scn scn-${slot.cor}`}>{slot.nome}</span>
      </h3>
      <Field label="Proprietário">
        <span className="tp-ro">{owner ?? '— em Documentos/Comercial'}</span>
      </Field>
      <SourcePicker
        label="Fonte do terreno"
        value={fonte}
        pct={num(effective(slot, 'fonte_cri_pct'))}
        onChange={(next) => write({ fonte_financiamento: next.fonte, fonte_cri_pct: next.pct })}
      />
      {zerar?.kind === 'aplicar' && (
        <button
          type="button"
          className="btn-small tp-zerar"
          title="aplica o % de CRI que zera a Diferença da Estrutura de Capital"
          onClick={() => write({ fonte_financiamento: 'hibrido', fonte_cri_pct: zerar.pct })}
        >
          {`zerar Δ: ${money(zerar.pct, 2)}%`}
        </button>
      )}
      {zerar?.kind === 'fora' && (
        <span className="hint tp-zerar" title="só ajustando a obra não zera — mexa no volume do CRI">
          {`zerar: ${zerar.pct}% (fora de 0–100)`}
        </span>
      )}
      <SourcePicker
        label="Fonte do ITBI"
        value={str(effective(slot, 'itbi_fonte_financiamento')) ?? 'equity'}
        pct={num(effective(slot, 'itbi_fonte_cri_pct'))}
        onChange={(next) => write({ itbi_fonte_financiamento: next.fonte, itbi_fonte_cri_pct: next.pct })}
      />
      {permuta > 0 && (
        <div className="ed-section">
          <div className="ed-section-title">Permuta do terreno</div>
          <SwapFields
            owner="terreno"
            label={`Terreno · ${slot.nome}`}
            stored={stored}
            normalized={normalized}
            hidePct
            received={received}
            takeOutMes={takeOut}
            onChange={(patch) => write(patch as JsonObject)}
          />
        </div>
      )}
      <LandPayment slot={slot} write={write} />
    </section>
  );
}

function LandPayment({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  const modo = str(effective(slot, 'parcelamento_modo')) === 'parcelado' ? 'parcelado' : 'avista';
  const permuta = num(effective(slot, 'permuta_pct')) ?? 0;
  const cash = cashPart(valor(slot), permuta);
  const parcelas = readParcelas(storedGroup(slot, 'terreno').parcelas);
  const diluir = bool(effective(slot, 'diluir'), true);
  const total = parcelasTotal(parcelas, cash);
  const each = parcelaDiluida(cash, parcelas.length);
  const setParcelas = (next: Parcela[]) => write({ parcelas: parcelasJson(next) });
  const label = `Parcelas · ${slot.nome}`;

  return (
    <div className="ed-section tp-payment">
      <div className="ed-section-title">Parcelamento do pagamento</div>
      {permuta >= 100 ? (
        <p className="hint">Permuta de 100% — sem pagamento em dinheiro a parcelar.</p>
      ) : (
        <>
          <Segmented<'avista' | 'parcelado'>
            label="Parcelamento do pagamento"
            value={modo}
            options={[
              { value: 'avista', label: 'À vista' },
              { value: 'parcelado', label: 'Parcelado' },
            ]}
            onChange={(v) => write({ parcelamento_modo: v })}
          />
          {modo === 'avista' ? (
            <p className="hint">Pagamento integral no mês 0 — no fechamento.</p>
          ) : (
            <>
              <div className="tp-row">
                <Field label="Nº de parcelas" hint={`máx. ${MAX_PARCELAS}`}>
                  <ParcelaCountField count={parcelas.length} onCommit={(n) => setParcelas(setParcelaCount(parcelas, n))} />
                </Field>
                <Field label="Parte em dinheiro" hint="valor × (1−permuta)">
                  <span className="tp-ro">{`R$ ${money(cash)}`}</span>
                </Field>
              </div>
              <Switch label="Diluir igualmente nas parcelas" checked={diluir} onChange={(on) => write({ diluir: on })} />
              {diluir ? (
                each !== null && (
                  <p className="hint">{`R$ ${money(each)} por parcela · mês 0 a ${parcelas.length - 1}`}</p>
                )
              ) : (
                <>
                  <p className="hint">Mês de cada parcela a partir do mês 0 (fechamento). Valor e % se completam sozinhos.</p>
                  {parcelas.length > 0 && (
                    <table className="tp-parcelas">
                      <thead>
                        <tr>
                          <th scope="col">#</th>
                          <th scope="col">Mês</th>
                          <th scope="col">Valor</th>
                          <th scope="col">%</th>
                        </tr>
                      </thead>
                      <tbody>
                        {parcelas.map((p, i) => (
                          <tr key={p.id}>
                            <td className="tp-num">{i + 1}</td>
                            <td>
                              <MonthCountField
                                label={`${label} · ${i + 1} · Mês`}
                                value={p.mes}
                                placeholder={String(parcelaMes(p, i))}
                                onChange={(v) => setParcelas(editParcelaMes(parcelas, i, v))}
                              />
                            </td>
                            <td>
                              <NumberField
                                label={`${label} · ${i + 1} · Valor`}
                                value={p.valor}
                                max={NUMBER_LIMITS.money}
                                onChange={(v) => setParcelas(editParcelaValor(parcelas, i, v, cash))}
                              />
                            </td>
                            <td>
                              <NumberField
                                label={`${label} · ${i + 1} · %`}
                                value={p.pct}
                                max={1000}
                                onChange={(v) => setParcelas(editParcelaPct(parcelas, i, v, cash))}
                              />
                            </td>
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  )}
                  <p className={`tp-total${total.acima ? ' is-over' : ''}`}>
                    {`Total das parcelas: ${money(total.pct)}% · R$ ${money(total.valor)}`}
                  </p>
                  {total.acima && (
                    <p className="tp-warn" role="alert">
                      Acima de 100% da parte em dinheiro — revise as parcelas.
                    </p>
                  )}
                </>
              )}
            </>
          )}
        </>
      )}
    </div>
  );
}

/**
 * "Nº de parcelas" applies the count when the user leaves the field (or presses Enter): typing
 * "24" over "12" must not pass through 2 and drop the instalments already filled in. What counts
 * is the text in the field then: empty or above the maximum (the field shows why) changes nothing.
 */
function ParcelaCountField({ count, onCommit }: { count: number; onCommit: (n: number) => void }) {
  const [draft, setDraft] = useState<number | null | undefined>(undefined);
  const commit = (input: EventTarget) => {
    const text = input instanceof HTMLInputElement ? input.value.replace(/\D/g, '') : '';
    const n = text === '' ? null : Number(text);
    if (n !== null && n <= MAX_PARCELAS && n !== count) onCommit(n);
    setDraft(undefined);
  };
  return (
    <span className="tp-count" onBlur={(e) => commit(e.target)} onKeyDown={(e) => e.key === 'Enter' && commit(e.target)}>
      <MonthCountField label="Nº de parcelas" value={draft === undefined ? count : draft} max={MAX_PARCELAS} onChange={setDraft} />
    </span>
  );
}
