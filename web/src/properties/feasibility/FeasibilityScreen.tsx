import './feasibility.css';
import { useEffect, useState, type ReactNode } from 'react';
import { MonthCountField, NumberField } from '../../common/fields';
import { compactMiMil, formatInt, formatPct, formatValue, isMissingNumber, MISSING } from '../../common/format';
import { uuidV4 } from '../../common/ids';
import { NUMBER_LIMITS } from '../../common/numericTyping';
import { useStore } from '../../common/store';
import { saveSnapshot, treeFromCache, type DocumentsTree } from '../../documents';
import type { Feasibility } from '../../theses/engine/types';
import { detalhamentoOf, propertyLandArea } from '../record/derived';
import type { Json } from '../record/shape';
import { propertyView, propertyViewStore } from '../store/propertyViewStore';
import {
  clampPermuta,
  galpoesOf,
  headerState,
  heatColor,
  newGalpao,
  numberOf,
  PATIO_FIELDS,
  patioShown,
  snapshotOnOpen,
  SOFT_COSTS,
  softPctFromValue,
  totalFromM2,
  viabilidadeOf,
  withoutPatio,
  type Galpao,
  type GalpaoField,
} from './inputs';
import { useFeasibility, workerFeasibility, type FeasibilityEngine, type FeasibilityOptions } from './useFeasibility';

const ROOT = 'detalhamento.viabilidade';
const PCT_MAX = 1000;
const MONTHS_MAX = 1200;
const NOT_COMPUTABLE = 'Preencha galpão/pátio, cap rate e tempo de saída para calcular a TIR.';
const BASE_COLUMN = 2;

export interface FeasibilityScreenProps {
  record: Json;
  /** Writes one field of the record (`detalhamento.…`). */
  write: (path: string, value: unknown) => void;
  /** Writes the property's document tree. */
  updateTree: (change: (tree: DocumentsTree) => DocumentsTree) => void;
  engine?: FeasibilityEngine;
}

const money = (value: number | null | undefined) => (isMissingNumber(value) ? MISSING : `R$ ${formatValue(value)}`);
const shortPct = (fraction: number | null | undefined) => formatPct(fraction, 1);
const ratePct = (rate: number) => `${formatInt(rate, 2)}%`;
const plain = (value: number) => formatValue(value, 0).replace(/,00$/, '');

function Num(props: {
  label: string;
  unit?: string;
  name?: string;
  value: number | null | undefined;
  onChange: (value: number | null) => void;
  max?: number;
  decimals?: 0 | 2;
  placeholder?: string;
  disabled?: boolean;
  after?: ReactNode;
}) {
  const { label, unit, name, value, onChange, max = NUMBER_LIMITS.money, decimals = 2, placeholder, disabled, after } = props;
  return (
    <label className="field feas-field">
      <span>
        {label}
        {unit && <small className="feas-unit"> {unit}</small>}
        {after}
      </span>
      <NumberField
        label={name ?? label}
        value={value}
        onChange={onChange}
        max={max}
        minDecimals={decimals}
        placeholder={placeholder}
        disabled={disabled}
      />
    </label>
  );
}

function Months(props: {
  label: string;
  name?: string;
  unit?: string;
  placeholder?: string;
  value: number | null | undefined;
  onChange: (value: number | null) => void;
}) {
  return (
    <label className="field feas-field">
      <span>
        {props.label}
        <small className="feas-unit"> {props.unit ?? 'meses'}</small>
      </span>
      <MonthCountField
        label={props.name ?? props.label}
        value={props.value}
        onChange={props.onChange}
        max={MONTHS_MAX}
        placeholder={props.placeholder}
      />
    </label>
  );
}

function Readout({ label, value }: { label: string; value: string }) {
  return (
    <div className="field feas-field feas-readout">
      <span>{label}</span>
      <output aria-label={label}>{value}</output>
    </div>
  );
}

function Tile({ label, value, tone }: { label: string; value: string; tone?: 'up' | 'down' }) {
  return (
    <div className={`feas-tile${tone ? ` is-${tone}` : ''}`} role="group" aria-label={label}>
      <span className="feas-tile-label">{label}</span>
      <strong className="feas-tile-value">{value}</strong>
    </div>
  );
}

function Section({ title, actions, children, foot }: { title: string; actions?: ReactNode; children: ReactNode; foot?: ReactNode }) {
  return (
    <section className="feas-card" aria-label={title}>
      <header className="feas-card-head">
        <h4>{title}</h4>
        {actions && <div className="feas-card-actions">{actions}</div>}
      </header>
      <div className="feas-grid">{children}</div>
      {foot && <footer className="feas-card-foot">{foot}</footer>}
    </section>
  );
}

/** The fields of one warehouse or of the yard. */
function UnitFields(props: { title: string; value: (field: GalpaoField) => number | null; set: (field: GalpaoField) => (v: number | null) => void }) {
  const { title, value, set } = props;
  const name = (label: string) => `${title} · ${label}`;
  return (
    <>
      <Num label="ABL" unit="m²" name={name('ABL')} value={value('abl_m2')} onChange={set('abl_m2')} max={NUMBER_LIMITS.areaM2} decimals={0} />
      <Num label="Obra R$/m²" name={name('Obra R$/m²')} value={value('custo_obra_m2')} onChange={set('custo_obra_m2')} max={NUMBER_LIMITS.perM2} />
      <Months label="Prazo de Obra" name={name('Prazo de Obra')} value={value('prazo_obra_meses')} onChange={set('prazo_obra_meses')} />
      <Num label="Aluguel R$/m²" name={name('Aluguel R$/m²')} value={value('aluguel_m2')} onChange={set('aluguel_m2')} max={NUMBER_LIMITS.perM2} />
      <Months
        label="Início aluguel"
        unit="mês"
        placeholder="1"
        name={name('Início aluguel')}
        value={value('inicio_pagamento_mes')}
        onChange={set('inicio_pagamento_mes')}
      />
      <Months label="Prazo Contratual" name={name('Prazo Contratual')} value={value('prazo_meses')} onChange={set('prazo_meses')} />
    </>
  );
}

function UnitFoot({ unit }: { unit: { obra: number; aluguelMes: number } | null | undefined }) {
  return (
    <>
      <span>
        Obra <b>{money(unit?.obra)}</b>
      </span>
      <span>
        Aluguel/mês <b>{money(unit?.aluguelMes)}</b>
      </span>
    </>
  );
}

function Heatmap({ answer }: { answer: Feasibility }) {
  const { rows, colLabels, cells, baseRow } = answer.heatmap;
  return (
    <table className="feas-heat">
      <thead>
        <tr>
          <th className="feas-heat-corner">cap↓ obra→</th>
          {colLabels.map((label) => (
            <th key={label}>{label}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((rate, r) => (
          <tr key={rate} className={r === baseRow ? 'is-base' : undefined}>
            <th scope="row">{ratePct(rate)}</th>
            {(cells[r] ?? []).map((cell, c) => {
              const color = heatColor(cell, cells);
              const outlined = r === baseRow && c === BASE_COLUMN;
              return (
                <td
                  key={c}
                  className={[outlined && 'is-base-cell', cell === null && 'is-blank'].filter(Boolean).join(' ') || undefined}
                  style={color ? { background: color } : undefined}
                  aria-current={outlined ? 'true' : undefined}
                >
                  {cell === null ? MISSING : shortPct(cell)}
                </td>
              );
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function FeasibilityScreen({ record, write, updateTree, engine = workerFeasibility }: FeasibilityScreenProps) {
  const viab = viabilidadeOf(record);
  const d = detalhamentoOf(record);
  const tree = treeFromCache(d.cache);
  const landArea = propertyLandArea(record);
  const askingPrice = numberOf(d.comercial?.asking_sale_price);
  const openId = useStore(propertyViewStore, (s) => s.viabDocId);
  const [patioAdded, setPatioAdded] = useState(false);
  const [options, setOptions] = useState<FeasibilityOptions>({ considerarPermuta: true, permutaNaVenda: false });
  const { answer, error } = useFeasibility(engine, viab, landArea, askingPrice, options);
  const galpoes = galpoesOf(viab);

  // Once per property (the screen is keyed by it): which snapshot is open, and a first
  // warehouse to fill in when there is none.
  useEffect(() => {
    propertyView.setViabDocId(snapshotOnOpen(tree, viab));
    if (galpoes.length === 0) write(`${ROOT}.receita_galpoes`, [newGalpao(uuidV4())]);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const set = (key: string) => (value: unknown) => write(`${ROOT}.${key}`, value);
  const setGalpoes = (list: Galpao[]) => write(`${ROOT}.receita_galpoes`, list);
  const header = headerState(tree, openId, viab);

  const save = (replaceId: string | null) => {
    const id = uuidV4();
    updateTree((current) => saveSnapshot(current, viab, { id, replaceId }));
    propertyView.setViabDocId(replaceId ?? id);
  };

  // Land: the entered values, else the property's.
  const area = numberOf(viab.area_terreno_m2) ?? landArea;
  const valor = numberOf(viab.valor_total_terreno) ?? askingPrice;
  const perM2 = area !== null && area > 0 && valor !== null ? Math.round((valor / area) * 100) / 100 : null;
  const permutaPct = numberOf(viab.permuta_pct);
  const storedArea = numberOf(viab.area_terreno_m2);
  const areaDiffers = storedArea !== null && landArea !== null && Math.abs(storedArea - landArea) > 0.5;
  const swap = answer?.permuta ?? 0;
  const works = answer?.obras ?? 0;
  const showPatio = patioShown(viab, patioAdded);

  const capMin = numberOf(viab.cap_rate_min) ?? 8;
  const capMax = numberOf(viab.cap_rate_max) ?? 10;
  const mean = (capMin + capMax) / 2;
  const baseOverridden = numberOf(viab.cap_rate_base) !== null;
  const irr = answer?.exitIrr ?? null;

  return (
    <div className="feas">
      <header className="feas-head">
        <h3>
          Viabilidade Brasil
          {header.kind === 'open' ? (
            <>
              <span className="feas-doc-name"> · {header.doc.name}</span>
              {header.edited && <span className="feas-edited"> • editado</span>}
            </>
          ) : (
            <span className="feas-unsaved"> · não salvo</span>
          )}
        </h3>
        <div className="feas-head-actions">
          {header.kind === 'open' ? (
            <>
              <button
                type="button"
                className="btn-primary"
                disabled={!header.edited}
                title={`Substituir "${header.doc.name}" na pasta Viabilidade Brasil`}
                onClick={() => save(header.doc.id)}
              >
                Salvar
              </button>
              <button type="button" className="btn-ghost" title="Salvar como um novo documento (data/hora)" onClick={() => save(null)}>
                Salvar Novo
              </button>
            </>
          ) : (
            <button
              type="button"
              className="btn-primary"
              title="Salvar a viabilidade atual como documento na pasta Viabilidade Brasil"
              onClick={() => save(null)}
            >
              Salvar como Documento
            </button>
          )}
        </div>
      </header>
      {error && (
        <p className="feas-error" role="alert">
          {error}
        </p>
      )}

      <div className="feas-tiles">
        <Tile label="CAPEX" value={answer ? compactMiMil(answer.capex) : MISSING} />
        <Tile label="Terreno" value={answer ? compactMiMil(answer.terrenoCaixa) : MISSING} />
        {swap > 0 && <Tile label="Permuta" value={compactMiMil(swap)} />}
        <Tile label="Obra" value={answer ? compactMiMil(answer.obras) : MISSING} />
        <Tile label="YoC" value={shortPct(answer?.yoc)} />
        <Tile label="TIR saída" value={shortPct(irr)} tone={irr === null ? undefined : irr >= 0 ? 'up' : 'down'} />
        <Tile label="Valor saída" value={compactMiMil(answer?.valorSaida)} />
        <Tile label="Aluguel/ano" value={answer ? compactMiMil(answer.aluguelAno) : MISSING} />
      </div>

      <div className="feas-body">
        <div className="feas-inputs">
          <Section title="Terreno">
            <Num
              label="Área"
              unit="m²"
              value={area}
              onChange={set('area_terreno_m2')}
              max={NUMBER_LIMITS.areaM2}
              decimals={0}
              after={
                areaDiffers && (
                  <small className="feas-differs" title={`Registrado no imóvel: ${formatValue(landArea, 0)} m²`}>
                    {' '}
                    · ≠ imóvel
                  </small>
                )
              }
            />
            <Num label="Valor total" unit="R$" value={valor} onChange={set('valor_total_terreno')} />
            <Num
              label="R$/m²"
              value={perM2}
              max={NUMBER_LIMITS.perM2}
              disabled={!(area !== null && area > 0)}
              placeholder={area !== null && area > 0 ? undefined : 'área?'}
              onChange={(v) => write(`${ROOT}.valor_total_terreno`, totalFromM2(v, area))}
            />
            <Num label="Permuta" unit="%" value={permutaPct} max={PCT_MAX} onChange={(v) => write(`${ROOT}.permuta_pct`, clampPermuta(v))} />
            {valor !== null && valor > 0 && (permutaPct ?? 0) > 0 && (
              <>
                <Readout label="Permuta R$" value={money(answer?.permuta)} />
                <Readout label="Cash terreno" value={money(answer?.terrenoCaixa)} />
              </>
            )}
          </Section>

          {galpoes.map((g, i) => {
            const title = `Galpão ${i + 1}`;
            const setField = (field: GalpaoField) => (v: number | null) =>
              setGalpoes(galpoes.map((other, j) => (j === i ? { ...other, [field]: v } : other)));
            return (
              <Section
                key={g.id ?? i}
                title={title}
                actions={
                  <>
                    <button type="button" className="btn-ghost" onClick={() => setGalpoes([...galpoes, newGalpao(uuidV4())])}>
                      Adicionar galpão
                    </button>
                    {i === 0 && !showPatio && (
                      <button type="button" className="btn-ghost" title="Adicionar pátio" onClick={() => setPatioAdded(true)}>
                        Pátio
                      </button>
                    )}
                    {galpoes.length > 1 && (
                      <button type="button" className="btn-ghost is-danger" onClick={() => setGalpoes(galpoes.filter((_, j) => j !== i))}>
                        Remover galpão
                      </button>
                    )}
                  </>
                }
                foot={<UnitFoot unit={answer?.galpoes[i]} />}
              >
                <UnitFields title={title} value={(field) => numberOf(g[field])} set={setField} />
              </Section>
            );
          })}

          {showPatio && (
            <Section
              title="Pátio"
              actions={
                <button
                  type="button"
                  className="btn-ghost is-danger"
                  onClick={() => {
                    setPatioAdded(false);
                    write(ROOT, withoutPatio(viab));
                  }}
                >
                  Remover pátio
                </button>
              }
              foot={<UnitFoot unit={answer?.patio ?? { obra: 0, aluguelMes: 0 }} />}
            >
              <UnitFields title="Pátio" value={(field) => numberOf(viab[PATIO_FIELDS[field]])} set={(field) => set(PATIO_FIELDS[field])} />
            </Section>
          )}

          <Section title="Saída">
            <Num label="Cap rate mín" unit="%" value={numberOf(viab.cap_rate_min)} placeholder="8" max={100} onChange={set('cap_rate_min')} />
            <Num label="Cap rate máx" unit="%" value={numberOf(viab.cap_rate_max)} placeholder="10" max={100} onChange={set('cap_rate_max')} />
            <Months label="Tempo de saída" value={numberOf(viab.tempo_saida_meses)} onChange={set('tempo_saida_meses')} />
            <Num
              label="Cap base"
              unit="%"
              value={numberOf(viab.cap_rate_base)}
              placeholder={formatValue(mean)}
              max={100}
              onChange={set('cap_rate_base')}
            />
            {baseOverridden && (
              <p className="feas-note feas-wide">
                Sobrescrito · média do range = {formatInt(mean, 2)}% (limpe p/ voltar)
              </p>
            )}
          </Section>

          <Section title="Soft Costs">
            <div className="feas-soft feas-soft--head" aria-hidden>
              <span />
              <span>% da obra</span>
              <span>R$</span>
            </div>
            {SOFT_COSTS.map((s, i) => (
              <div key={s.key} className="feas-soft">
                <span className="feas-soft-label">{s.label}</span>
                <span className="feas-field">
                  <NumberField
                    label={`${s.label} · %`}
                    value={numberOf(viab[s.key])}
                    placeholder={plain(s.fallback)}
                    max={PCT_MAX}
                    onChange={set(s.key)}
                  />
                </span>
                <span className="feas-field">
                  <NumberField
                    label={`${s.label} · R$`}
                    value={works > 0 ? (answer?.softCosts[i]?.valor ?? null) : null}
                    max={NUMBER_LIMITS.money}
                    disabled={!(works > 0)}
                    placeholder={works > 0 ? undefined : 'obra?'}
                    onChange={(v) => write(`${ROOT}.${s.key}`, softPctFromValue(v, works))}
                  />
                </span>
              </div>
            ))}
          </Section>
        </div>

        <div className="feas-results">
          {answer && (
            <p className="feas-summary" aria-label="Resumo do CAPEX">
              <span>{swap > 0 ? 'Terreno (caixa)' : 'Terreno'}</span> <b>{compactMiMil(answer.terrenoCaixa)}</b> <i>+</i> <span>Obras</span>{' '}
              <b>{compactMiMil(answer.obras)}</b> <i>+</i> <span>Soft</span> <b>{compactMiMil(answer.soft)}</b> <i>=</i> <span>CAPEX</span>{' '}
              <b>{compactMiMil(answer.capex)}</b>
              {swap > 0 && (
                <>
                  {' '}
                  <i>+</i> <span>Permuta</span> <b>{compactMiMil(swap)}</b> <i>=</i> <span>CAPEX + Permuta</span>{' '}
                  <b>{compactMiMil(answer.capexComPermuta)}</b>
                </>
              )}
            </p>
          )}

          <section className="feas-card feas-heat-card" aria-label="Heatmap TIR">
            <header className="feas-card-head">
              <h4>Heatmap TIR · Cap Rate (linhas) × Custo da Obra (colunas)</h4>
            </header>
            {swap > 0 && (
              <div className="feas-options">
                <label className="feas-check">
                  <input
                    type="checkbox"
                    checked={options.considerarPermuta}
                    onChange={(e) => setOptions((o) => ({ ...o, considerarPermuta: e.target.checked }))}
                  />
                  Considerar permuta
                </label>
                <label className="feas-check">
                  <input
                    type="checkbox"
                    checked={options.considerarPermuta && options.permutaNaVenda}
                    disabled={!options.considerarPermuta}
                    onChange={(e) => setOptions((o) => ({ ...o, permutaNaVenda: e.target.checked }))}
                  />
                  Desembolso da permuta na venda
                </label>
              </div>
            )}
            {answer && answer.irrComputavel ? <Heatmap answer={answer} /> : <p className="feas-empty">{NOT_COMPUTABLE}</p>}
            <p className="feas-note">
              Fluxo mensal: o terreno em caixa sai no mês 0; a obra de cada galpão (e do pátio) se distribui igualmente pelo seu prazo
              de obra, com os soft costs no prazo da obra mais longa; o aluguel de cada unidade entra a partir do seu mês de início; a
              venda acontece no mês de saída, pelo aluguel anual ÷ cap rate. &quot;Considerar permuta&quot; desliga: o terreno inteiro
              sai no mês 0. &quot;Desembolso da permuta na venda&quot;: o valor da permuta é pago com o caixa da venda. A linha em
              destaque é a cap rate mais próxima da base; a coluna &quot;Base&quot; é o custo de obra informado.
            </p>
          </section>
        </div>
      </div>
    </div>
  );
}
