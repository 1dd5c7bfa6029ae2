import { useState } from 'react';
import { uuidV4 } from '../../../common/ids';
import { NUMBER_LIMITS } from '../../../common/numericTyping';
import type { JsonObject } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { obrasOf } from '../buildings';
import { CurveEditor, NumberField, SourcePicker, Switch, SwapFields, TextField, money } from '../kit';
import { num } from '../slots';
import {
  DEFAULT_SOFT_COSTS,
  SOFT_BASES,
  addSoftCost,
  constructionShares,
  patchSoftCost,
  removeSoftCost,
  softCostsForEdit,
  softPctFromValue,
  softValueOf,
  type SoftCost,
} from './obrasOps';

const NO_TERM = 'Defina o prazo da obra (aba Obras) para distribuir o soft cost mês a mês.';

/** The soft costs of the focused scenario. */
export function SoftCosts(props: InputPanelProps) {
  const { scenarios, focus, writeGroup } = props;
  const slot = scenarios[focus] ?? scenarios[0];
  const [curveOpen, setCurveOpen] = useState<string | null>(null);
  if (!slot) return null;
  const obras = obrasOf(slot.data);
  const list: readonly SoftCost[] = Array.isArray(obras.soft_costs) ? softCostsForEdit(obras) : DEFAULT_SOFT_COSTS;
  const normalizedList = (slot.normalized?.data.obras.soft_costs ?? []) as JsonObject[];
  const write = (next: JsonObject) => writeGroup(focus, 'obras', next);
  const term = slot.result?.cc.prazo ?? 0;
  const takeOutMes = num(slot.normalized?.data.equity.take_out_mes);

  return (
    <section className="ed-section" aria-label="Soft costs">
      <div className="ed-row ed-row--between">
        <div className="sub-title">Soft costs · % da obra (ou terreno + obra)</div>
        <button type="button" className="btn-small" onClick={() => write(addSoftCost(obras, uuidV4()))}>
          <span aria-hidden="true">+</span> soft cost
        </button>
      </div>
      <div className="soft-head" aria-hidden="true">
        <span>Item</span>
        <span>%</span>
        <span>Valor</span>
        <span>Permuta</span>
      </div>
      {list.map((sc) => {
        const normalized = normalizedList.find((n) => n.id === sc.id) ?? null;
        const value = softValueOf(slot.normalized?.softCosts, sc.id);
        const baseValor = value?.baseValor ?? 0;
        const nome = typeof sc.nome === 'string' ? sc.nome : '';
        const label = `Soft cost ${nome || 'sem nome'}`;
        const permuta = sc.permuta === true;
        const base = (typeof sc.base === 'string' ? sc.base : (normalized?.base as string | undefined)) ?? 'obra';
        const seguir = sc.seguir_obra !== false;
        const patch = (p: JsonObject) => write(patchSoftCost(obras, sc.id, p));
        return (
          <div key={sc.id} className="ed-item">
            <div className="soft-row">
              <TextField label={`${label} · Nome`} value={nome || null} placeholder="Novo custo" maxLength={80} onChange={(v) => patch({ nome: v })} />
              <NumberField
                label={`${label} · %`}
                value={num(sc.pct)}
                decimals={4}
                max={1000}
                placeholder={num(normalized?.pct)?.toLocaleString('pt-BR', { maximumFractionDigits: 4 }) ?? '%'}
                // The stored percentage wins over an older fixed value.
                onChange={(v) => patch({ pct: v, valor: null })}
              />
              <NumberField
                label={`${label} · Valor`}
                value={value?.valor ?? null}
                max={NUMBER_LIMITS.money}
                disabled={!(baseValor > 0)}
                placeholder="R$"
                onChange={(v) => {
                  const stored = softPctFromValue(v, baseValor);
                  if (stored) patch(stored);
                }}
              />
              <span className="soft-actions">
                <button
                  type="button"
                  className={`btn-icon${curveOpen === sc.id ? ' is-on' : ''}`}
                  title="distribuição mês a mês"
                  aria-label={`${label} · distribuição mês a mês`}
                  onClick={() => setCurveOpen(curveOpen === sc.id ? null : sc.id)}
                >
                  ∿
                </button>
                <button
                  type="button"
                  className={`btn-icon${permuta ? ' is-on' : ''}`}
                  aria-pressed={permuta}
                  title="pagar este soft cost em permuta"
                  onClick={() => patch({ permuta: !permuta })}
                >
                  permuta
                </button>
                <button type="button" className="btn-icon" title="remover soft cost" aria-label={`remover soft cost ${nome}`} onClick={() => write(removeSoftCost(obras, sc.id))}>
                  ×
                </button>
              </span>
            </div>
            <div className="ed-item-row">
              <span className="ed-label">% sobre</span>
              <select className="field-input ed-auto" aria-label={`${label} · % sobre`} value={base} onChange={(e) => patch({ base: e.target.value })}>
                {SOFT_BASES.map((b) => (
                  <option key={b.value} value={b.value}>
                    {b.label}
                  </option>
                ))}
              </select>
              <span className="ed-figure">{`= R$ ${money(baseValor)}`}</span>
            </div>
            <SourcePicker
              label={`Fonte · ${nome || 'soft cost'}`}
              value={(sc.fonte_financiamento as string | undefined) ?? (normalized?.fonte_financiamento as string | undefined)}
              pct={num(sc.fonte_cri_pct)}
              onChange={({ fonte, pct }) => patch({ fonte_financiamento: fonte, fonte_cri_pct: pct })}
            />
            {curveOpen === sc.id && (
              <SoftCurve slot={slot} sc={sc} nome={nome} seguir={seguir} term={term} total={value?.valor ?? null} onChange={patch} />
            )}
            {permuta && (
              <SwapFields
                owner="soft"
                label={label}
                stored={sc}
                normalized={normalized}
                received={slot.result?.permutaTakeOut.find((p) => p.srcId === sc.id)?.valor ?? null}
                takeOutMes={takeOutMes}
                onChange={(p) => patch(p as JsonObject)}
              />
            )}
          </div>
        );
      })}
      <div className="ed-total">{`Total soft costs: R$ ${money(slot.normalized?.softTotal ?? slot.result?.cc.softTotal ?? null)}`}</div>
    </section>
  );
}

function SoftCurve(props: { slot: ScenarioSlot; sc: SoftCost; nome: string; seguir: boolean; term: number; total: number | null; onChange: (p: JsonObject) => void }) {
  const { slot, sc, nome, seguir, term, total, onChange } = props;
  const cc = slot.result?.cc;
  const shares = cc ? constructionShares(cc.chartData, cc.custoObra) : [];
  return (
    <div className="ed-sub">
      <div className="sub-title">{`Distribuição mensal · ${nome}`}</div>
      <Switch label="Acompanhar curva da obra" checked={seguir} onChange={(on) => onChange({ seguir_obra: on })} />
      {term <= 0 ? (
        <p className="hint">{NO_TERM}</p>
      ) : seguir ? (
        <>
          <p className="hint">Desembolso segue os percentuais do desembolso da obra (soma dos galpões e pátios):</p>
          <div className="soft-shares">
            {shares.map((s) => (
              <span key={s.mes}>{`M${s.mes}: ${money(s.pct)}%`}</span>
            ))}
          </div>
        </>
      ) : (
        <CurveEditor
          label={`Distribuição mensal · ${nome}`}
          curva={sc.curva}
          months={term}
          total={total}
          showDefault={false}
          showStatus={false}
          noTermText={NO_TERM}
          onChange={(curva) => onChange({ curva })}
        />
      )}
    </div>
  );
}
