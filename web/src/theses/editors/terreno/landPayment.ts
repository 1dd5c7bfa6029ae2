// The land fields that complete each other: price ↔ price per m², and the instalments of the
// cash part ("Mês" / "Valor" / "%"). Plain functions, so the panel only wires them to fields.
import { round2 } from '../../../common/round';
import type { JsonObject } from '../../engine/types';
import { list, num, str } from '../groupPatch';

export const MAX_PARCELAS = 120;

/** Percentages of the instalments may exceed 100 by rounding noise; beyond this they are flagged. */
export const PARCELAS_PCT_LIMIT = 100.01;

export interface Parcela {
  id: string;
  mes: number | null;
  valor: number | null;
  pct: number | null;
}

/** "Valor / m²" writes the land price as price per m² × area, to the cent. */
export function valorFromM2(perM2: number | null, area: number | null): number | null {
  return perM2 === null || !area || area <= 0 ? null : round2(perM2 * area);
}

/** The price per m² shown beside the price; nothing without an area. */
export function m2FromValor(valor: number | null, area: number | null): number | null {
  return valor === null || !area || area <= 0 ? null : round2(valor / area);
}

/** The part of the land paid in money: price × (1 − swap share), to the cent. */
export function cashPart(valor: number | null, permutaPct: number | null): number {
  return round2((valor ?? 0) * (1 - (permutaPct ?? 0) / 100));
}

/** Stored instalments, in order; one without an id gets the id the count field would give it. */
export function readParcelas(stored: unknown): Parcela[] {
  return list(stored).map((p: JsonObject, i) => ({
    id: str(p.id) ?? `pc-${i}`,
    mes: num(p.mes),
    valor: num(p.valor),
    pct: num(p.pct),
  }));
}

/** The month an instalment falls in: its own, else its position. */
export function parcelaMes(p: Parcela, index: number): number {
  return p.mes ?? index;
}

/** "Nº de parcelas": existing instalments keep their place; new ones are appended empty. */
export function setParcelaCount(parcelas: Parcela[], count: number | null): Parcela[] {
  const n = Math.max(0, Math.min(MAX_PARCELAS, Math.floor(count ?? 0)));
  const kept = parcelas.slice(0, n);
  for (let i = kept.length; i < n; i++) kept.push({ id: `pc-${i}`, mes: i, valor: null, pct: null });
  return kept;
}

function replaceAt(parcelas: Parcela[], index: number, next: Parcela): Parcela[] {
  return parcelas.map((p, i) => (i === index ? next : p));
}

/** Editing "Valor" fills "%" of the cash part (nothing to fill when there is no cash part). */
export function editParcelaValor(parcelas: Parcela[], index: number, valor: number | null, cash: number): Parcela[] {
  const p = parcelas[index];
  if (!p) return parcelas;
  const pct = valor === null || cash <= 0 ? null : round2((valor / cash) * 100);
  return replaceAt(parcelas, index, { ...p, valor, pct });
}

/** Editing "%" fills "Valor" from the cash part. */
export function editParcelaPct(parcelas: Parcela[], index: number, pct: number | null, cash: number): Parcela[] {
  const p = parcelas[index];
  if (!p) return parcelas;
  const valor = pct === null ? null : round2((cash * pct) / 100);
  return replaceAt(parcelas, index, { ...p, pct, valor });
}

export function editParcelaMes(parcelas: Parcela[], index: number, mes: number | null): Parcela[] {
  const p = parcelas[index];
  return p ? replaceAt(parcelas, index, { ...p, mes }) : parcelas;
}

export interface ParcelasTotal {
  /** Share of the cash part the instalments add up to (Σ pct without a cash part). */
  pct: number;
  /** Σ valor in R$. */
  valor: number;
  /** Above 100.01 %: shown as a warning; the instalments are still used as entered. */
  acima: boolean;
}

/** "Total das parcelas:". */
export function parcelasTotal(parcelas: Parcela[], cash: number): ParcelasTotal {
  let valor = 0;
  let pctSum = 0;
  for (const p of parcelas) {
    valor += p.valor ?? 0;
    pctSum += p.pct ?? 0;
  }
  const pct = cash > 0 ? (valor / cash) * 100 : pctSum;
  return { pct, valor: round2(valor), acima: pct > PARCELAS_PCT_LIMIT };
}

/** What each diluted instalment comes to: the cash part over the count, to the cent. */
export function parcelaDiluida(cash: number, count: number): number | null {
  return count > 0 ? round2(cash / count) : null;
}

/** The stored form of the list (what `writeGroup` gets under `parcelas`). */
export function parcelasJson(parcelas: Parcela[]): JsonObject[] {
  return parcelas.map((p) => ({ id: p.id, mes: p.mes, valor: p.valor, pct: p.pct }));
}
