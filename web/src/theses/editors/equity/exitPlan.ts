// "Pagamento dos permutantes": one entry per swap partner that moves or splits what it receives
// at the take-out. An entry that changes nothing (no instalment, no parking index, paid in cash)
// is dropped, so the stored list only holds real plans.
import { round2 } from '../../../common/round';
import type { Indexacao, JsonObject } from '../../engine/types';
import { list, num, str } from '../groupPatch';

export interface SaidaParcela {
  id: string;
  mes: number | null;
  pct: number | null;
}

export interface PermutanteSaida {
  key: string;
  parcelas: SaidaParcela[];
  indexacao_parking: Indexacao | null;
  forma: 'caixa' | 'cotas';
}

/** Instalments whose shares miss 100 by more than this show the normalisation note. */
export const SAIDA_PCT_TOLERANCE = 0.5;

export function readSaidas(value: unknown): PermutanteSaida[] {
  return list(value).map((s: JsonObject) => {
    const parking = s.indexacao_parking;
    return {
      key: str(s.key) ?? '',
      parcelas: list(s.parcelas).map((p, i) => ({ id: str(p.id) ?? `ps-${i}`, mes: num(p.mes), pct: num(p.pct) })),
      indexacao_parking: parking !== null && typeof parking === 'object' ? (parking as Indexacao) : null,
      forma: s.forma === 'cotas' ? 'cotas' : 'caixa',
    };
  });
}

export function saidaOf(saidas: PermutanteSaida[], key: string): PermutanteSaida {
  return saidas.find((s) => s.key === key) ?? { key, parcelas: [], indexacao_parking: null, forma: 'caixa' };
}

function isEmpty(s: PermutanteSaida): boolean {
  return s.parcelas.length === 0 && !s.indexacao_parking && s.forma === 'caixa';
}

/** The list with the partner's entry replaced; an entry left empty is removed. */
export function putSaida(saidas: PermutanteSaida[], next: PermutanteSaida): PermutanteSaida[] {
  const at = saidas.findIndex((s) => s.key === next.key);
  const rest = at < 0 ? [...saidas, next] : saidas.map((s, i) => (i === at ? next : s));
  return rest.filter((s) => !isEmpty(s));
}

/** Σ of the positive shares, as the calculation normalises them. */
export function saidaPctSum(parcelas: SaidaParcela[]): number {
  return round2(parcelas.reduce((sum, p) => sum + (p.pct && p.pct > 0 ? p.pct : 0), 0));
}

export function saidaPctOff(parcelas: SaidaParcela[]): boolean {
  return parcelas.length > 0 && Math.abs(saidaPctSum(parcelas) - 100) > SAIDA_PCT_TOLERANCE;
}

/** "Parcela": at the take-out month, with the share still missing to 100 %. */
export function addSaidaParcela(s: PermutanteSaida, id: string, takeOut: number | null): PermutanteSaida {
  const missing = Math.max(0, round2(100 - saidaPctSum(s.parcelas)));
  return { ...s, parcelas: [...s.parcelas, { id, mes: takeOut, pct: missing }] };
}

export function editSaidaParcela(s: PermutanteSaida, index: number, change: Partial<SaidaParcela>): PermutanteSaida {
  return { ...s, parcelas: s.parcelas.map((p, i) => (i === index ? { ...p, ...change } : p)) };
}

export function removeSaidaParcela(s: PermutanteSaida, index: number): PermutanteSaida {
  return { ...s, parcelas: s.parcelas.filter((_, i) => i !== index) };
}

/** The parking index matters only for an instalment after the take-out. */
export function parcelaAposTakeOut(s: PermutanteSaida, takeOut: number | null): boolean {
  return s.parcelas.some((p) => (p.mes ?? takeOut ?? 0) > (takeOut ?? 0));
}

export function saidasJson(saidas: PermutanteSaida[]): JsonObject[] {
  return saidas.map((s) => {
    const out: JsonObject = { key: s.key, parcelas: s.parcelas.map((p) => ({ ...p })), forma: s.forma };
    if (s.indexacao_parking) out.indexacao_parking = s.indexacao_parking;
    return out;
  });
}
