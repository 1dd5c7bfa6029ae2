// Pieces shared by the Equity and CRI modes.
import type { ReactNode } from 'react';
import { MISSING, formatArea } from '../../../common/format';
import { chosenTipologias, detalhamentoOf, propertyDisplayName, propertyLandArea, propertyMunicipality, propertyUf } from '../../../properties/record/derived';
import type { ScenarioSlot } from '../../editors/inputPanel';
import type { MacroSnapshot, PropertyInput, PropertyRecord, ScenarioResult } from '../../engine/types';
import { money, mult, num, pct } from './figureText';

export interface ModeProps {
  slot: ScenarioSlot;
  property: PropertyInput;
  record: PropertyRecord;
  macro: MacroSnapshot | null;
}

export interface Figure {
  label: string;
  text: string;
  sub?: string;
  tone?: 'pos' | 'neg' | 'warn';
}

export function Figures({ items, big = false, label }: { items: Figure[]; big?: boolean; label: string }) {
  return (
    <dl className={`analysis-figures${big ? ' is-big' : ''}`} aria-label={label}>
      {items.map((f) => (
        <div key={f.label} className="analysis-figure">
          <dt>{f.label}</dt>
          <dd className={f.tone ? `tone-${f.tone}` : undefined}>{f.text}</dd>
          {f.sub && <span className="analysis-figure-sub">{f.sub}</span>}
        </div>
      ))}
    </dl>
  );
}

export function Chips({ items }: { items: { label: string; text: string }[] }) {
  return (
    <ul className="analysis-chips" aria-label="Parâmetros">
      {items.map((c) => (
        <li key={c.label}>
          <span>{c.label}</span> <strong>{c.text}</strong>
        </li>
      ))}
    </ul>
  );
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="analysis-section" aria-label={title}>
      <h3>{title}</h3>
      <div className="analysis-grid">{children}</div>
    </section>
  );
}

/** The property as the headlines name it. */
export function propertyFacts(record: PropertyRecord, result: ScenarioResult) {
  const d = detalhamentoOf(record);
  const area = propertyLandArea(record);
  const terreno = result.cc.terrenoValor;
  const owner = typeof d.comercial?.owner_name === 'string' ? d.comercial.owner_name.trim() : '';
  return {
    name: propertyDisplayName(record, 'Imóvel sem nome'),
    tipologia: chosenTipologias(d).join(' · '),
    place: [typeof d.address === 'string' ? d.address.trim() : '', propertyMunicipality(record), propertyUf(record)].filter(Boolean).join(' · '),
    area: area !== null ? `Terreno ${formatArea(area)}` : `Terreno ${MISSING}`,
    valor: `Valor ${money(terreno)}${area && terreno ? ` · ${money(terreno / area)}/m²` : ''}`,
    owner,
  };
}

/** Rent per m² of warehouse ABL ("Aluguel R$/m²"). */
export function rentPerM2(result: ScenarioResult): string {
  const { noiMensal, ablGalpao } = result.loc;
  return ablGalpao > 0 && noiMensal > 0 ? `R$ ${num(noiMensal / ablGalpao)}` : MISSING;
}

/** Longest lease over the warehouses and yards, in months. */
export function longestLease(slot: ScenarioSlot): number | null {
  const data = slot.normalized?.data;
  if (!data) return null;
  const terms = [...data.obras.galpoes, ...data.obras.patios]
    .map((g) => g.prazo_contrato_meses)
    .filter((v): v is number => typeof v === 'number' && v > 0);
  return terms.length > 0 ? Math.max(...terms) : null;
}

const PAPEL: Record<string, string> = { sponsor: 'Sponsor', lp: 'LP', permutante: 'Permuta' };

/** The holders with their returns ("Participantes do equity · waterfall"). */
export function CapTableView({ result }: { result: ScenarioResult }) {
  const { cap, wf } = result;
  if (cap.participants.length === 0) return <p className="analysis-empty">Defina o cap table (aba Equity) para ver o retorno por participante.</p>;
  // The holders' returns are read from the statement, as every headline return is.
  const returns = new Map(wf.ok ? Object.entries(result.equityReturns.byKey) : []);
  return (
    <table className="analysis-table">
      <thead>
        <tr>
          <th scope="col">Participante</th>
          <th scope="col">Capital</th>
          <th scope="col">% equity</th>
          <th scope="col">TIR a.a.</th>
          <th scope="col">MOIC</th>
        </tr>
      </thead>
      <tbody>
        {cap.participants.map((p) => (
          <tr key={p.key}>
            <th scope="row">
              {p.nome} {!p.isCash && <span className="analysis-tag">{PAPEL.permutante}</span>}
              {p.isCash && <span className="analysis-role">{PAPEL[p.papel] ?? p.papel}</span>}
            </th>
            <td>{money(p.capital)}</td>
            <td>{pct(p.ownershipPct)}</td>
            <td>{pct(returns.get(p.key)?.tir)}</td>
            <td>{mult(returns.get(p.key)?.moic)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
