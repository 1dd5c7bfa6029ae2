// The cash participants of the cap table ("Estrutura do equity · cap table"): the list the
// editor shows (the engine's reading, with the default "Investidor" when none is stored) and
// the operations that produce the whole list to store.
import type { JsonObject } from '../../engine/types';
import { list, num, str } from '../groupPatch';

export interface Trava {
  tir_pct: number | null;
  bonus_pct: number | null;
}

export interface Participante {
  id: string | null;
  papel: string;
  nome: string | null;
  pct: number | null;
  empresa_id: string | null;
  trava: Trava | null;
}

export const TRAVA_PADRAO: Trava = { tir_pct: 25, bonus_pct: 20 };

/** Shares that miss 100 % by this much are flagged ("normalizo p/ 100% no cálculo"). */
export const PCT_SUM_TOLERANCE = 0.05;

export function readParticipantes(value: unknown): Participante[] {
  return list(value).map((p: JsonObject) => {
    const t = p.trava;
    const trava =
      t !== null && typeof t === 'object' && !Array.isArray(t)
        ? { tir_pct: num((t as JsonObject).tir_pct), bonus_pct: num((t as JsonObject).bonus_pct) }
        : null;
    return { id: str(p.id), papel: str(p.papel) ?? '', nome: str(p.nome), pct: num(p.pct), empresa_id: str(p.empresa_id), trava };
  });
}

export function isCash(p: Participante): boolean {
  return p.papel === 'sponsor' || p.papel === 'lp';
}

/** A lock ("Travar") is offered, and counts, only with two or more cash participants. */
export function travaOffered(parts: Participante[]): boolean {
  return parts.filter(isCash).length >= 2;
}

/** "Participante": a new limited partner with no share yet. */
export function addParticipante(parts: Participante[], id: string): Participante[] {
  return [...parts, { id, papel: 'lp', nome: 'Novo participante', pct: 0, empresa_id: null, trava: null }];
}

export function removeParticipante(parts: Participante[], index: number): Participante[] {
  return parts.filter((_, i) => i !== index);
}

export function editParticipante(parts: Participante[], index: number, change: Partial<Participante>): Participante[] {
  return parts.map((p, i) => (i === index ? { ...p, ...change } : p));
}

/** "Travar" / "Travar: ON". */
export function toggleTrava(parts: Participante[], index: number): Participante[] {
  return parts.map((p, i) => (i === index ? { ...p, trava: p.trava ? null : { ...TRAVA_PADRAO } } : p));
}

export function editTrava(parts: Participante[], index: number, change: Partial<Trava>): Participante[] {
  return parts.map((p, i) => (i === index && p.trava ? { ...p, trava: { ...p.trava, ...change } } : p));
}

/** Whether "Σ cash …%" is shown in amber. */
export function pctSumOff(pctSum: number): boolean {
  // Compared in cents, so 99.95 (0.0499… away in floating point) is flagged like 100.05.
  return Math.round(Math.abs(pctSum - 100) * 100) >= PCT_SUM_TOLERANCE * 100;
}

export function participantesJson(parts: Participante[]): JsonObject[] {
  return parts.map((p) => ({
    id: p.id,
    papel: p.papel,
    nome: p.nome,
    pct: p.pct,
    empresa_id: p.empresa_id,
    trava: p.trava ? { ...p.trava } : null,
  }));
}
