import { describe, expect, it } from 'vitest';
import { matchesFolded, withoutAccents } from './formatText';

describe('search without accents or case', () => {
  const fields = ['Galpão Cajamar', 'Armazém · Condomínio logístico', 'São José dos Pinhais', 'PR'];
  it.each([
    ['galpao', true],
    ['GALPÃO', true],
    ['armazem', true],
    ['condominio logistico', true],
    ['sao jose', true],
    ['  pr ', true],
    ['', true],
    ['   ', true],
    ['galpões', false],
    ['cajamarx', false],
  ])('%j → %s', (query, found) => {
    expect(matchesFolded(fields, query)).toBe(found);
  });

  it('keeps letters that carry no accent and drops only the marks', () => {
    expect(withoutAccents('Ação · Içara · Brasília · Ñ ü')).toBe('Acao · Icara · Brasilia · N u');
    expect(withoutAccents('Lote 7 – A/B')).toBe('Lote 7 – A/B');
  });
});
