import { describe, expect, it } from 'vitest';
import { newStep, rentPerMonth, type Degrau } from './locacaoOps';

const step = (de: number | null, ate: number | null, valor_m2: number | null): Degrau => ({ id: `s${de}`, de, ate, valor_m2 });

describe('fixed-rent steps', () => {
  it.each<[string, Degrau[], Omit<Degrau, 'id'>]>([
    ['the first starts at month 0 with no rent', [], { de: 0, ate: 11, valor_m2: 0 }],
    ['the next follows the last and keeps its rent', [step(0, 11, 28.5)], { de: 12, ate: 23, valor_m2: 28.5 }],
    ['it follows the last in the list, not the latest month', [step(24, 35, 30), step(0, 11, 25)], { de: 12, ate: 23, valor_m2: 25 }],
    ['a last step without an end starts at 0', [step(5, null, null)], { de: 0, ate: 11, valor_m2: 0 }],
  ])('%s', (_name, steps, expected) => {
    expect(newStep(steps, 'n')).toEqual({ id: 'n', ...expected });
  });
});

describe('Aluguel / mês', () => {
  it.each([
    [25.5, 10_000, 255_000],
    [33.333, 3, 100],
    [null, 1000, null],
    [25, null, null],
  ])('%s R$/m² × %s m² → %s', (rent, abl, total) => {
    expect(rentPerMonth(rent, abl)).toBe(total);
  });
});
