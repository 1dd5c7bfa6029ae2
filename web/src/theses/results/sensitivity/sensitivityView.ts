// What the heat maps and tornados draw, apart from React: cell tints, texts and bar geometry.
import { MISSING, formatValue, isMissingNumber } from '../../../common/format';

export const HEATMAP_NO_BASE = 'Defina a saída (exit cap · mês · início) p/ ver a sensibilidade.';
export const TORNADO_EMPTY = 'Defina a saída p/ ver a sensibilidade.';

export type Tone = 'positive' | 'negative';

/** Tint of a heat-map cell against the base: none when either is missing; else the positive
 *  (value ≥ base) or negative colour at min(45, |value − base| × 6) percent. */
export function heatTint(value: number | null, base: number | null): { tone: Tone; pct: number } | null {
  if (isMissingNumber(value) || isMissingNumber(base)) return null;
  return { tone: value >= base ? 'positive' : 'negative', pct: Math.min(45, Math.abs(value - base) * 6) };
}

/** The CSS background of a tint, mixed over the cell's own background. */
export function tintBackground(tint: { tone: Tone; pct: number } | null): string | undefined {
  if (!tint || tint.pct === 0) return undefined;
  const pct = Math.round(tint.pct * 100) / 100;
  return `color-mix(in srgb, var(--${tint.tone}) ${pct}%, transparent)`;
}

/** A figure of the heat maps and tornados: pt-BR, two decimals. */
export function sensitivityNumber(value: number | null): string {
  return isMissingNumber(value) ? MISSING : formatValue(value, 2);
}

export interface TornadoBarInput {
  label: string;
  low: number;
  high: number;
}

export interface TornadoBarLayout {
  label: string;
  /** "<low>–<high><unit>". */
  range: string;
  /** Percent positions along the scale, 0 at its left end. */
  negFrom: number;
  negTo: number;
  posFrom: number;
  posTo: number;
}

export interface TornadoLayout {
  bars: TornadoBarLayout[];
  /** Percent position of the base line. */
  basePos: number;
  caption: string;
}

/** Widest bar first; equal spans keep their given order. */
export function tornadoOrder<T extends { low: number; high: number }>(bars: readonly T[]): T[] {
  return bars
    .map((bar, i) => ({ bar, i }))
    .sort((a, b) => b.bar.high - b.bar.low - (a.bar.high - a.bar.low) || a.i - b.i)
    .map((x) => x.bar);
}

/** The tornado as drawn: one scale over every bar and the base; each bar red from its low up
 *  to the base and green from the base to its high. Null when there is nothing to draw. */
export function tornadoLayout(bars: readonly TornadoBarInput[], base: number | null, unit: string): TornadoLayout | null {
  if (isMissingNumber(base) || bars.length === 0) return null;
  const ordered = tornadoOrder(bars);
  const min = Math.min(base, ...ordered.map((b) => b.low));
  const max = Math.max(base, ...ordered.map((b) => b.high));
  const span = max - min || 1;
  const at = (x: number) => ((x - min) / span) * 100;
  return {
    basePos: at(base),
    caption: `Linha = base (${sensitivityNumber(base)}${unit}). Vermelho = piora · verde = melhora.`,
    bars: ordered.map((b) => {
      const pivot = Math.min(Math.max(base, b.low), b.high);
      return {
        label: b.label,
        range: `${sensitivityNumber(b.low)}–${sensitivityNumber(b.high)}${unit}`,
        negFrom: at(b.low),
        negTo: at(pivot),
        posFrom: at(pivot),
        posTo: at(b.high),
      };
    }),
  };
}
