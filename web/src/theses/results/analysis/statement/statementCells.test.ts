import { describe, expect, it } from 'vitest';
import { statementCell, statementTotal } from './statementCells';

describe('statement cells', () => {
  it.each([
    // key, value, text, tone
    ['obra', -1_234_567, '−1,23 MM', 'neg'],
    ['venda', 182_478_020.88, '182,48 MM', 'pos'],
    ['noi', 950_400, '950 k', 'pos'],
    ['fee', -412, '−412', 'neg'],
    ['caixa', 0, '—', 'dim'],
    ['caixa', 0.3, '—', 'dim'],
    ['caixa', Number.NaN, '—', 'dim'],
    ['caixa', undefined, '—', 'dim'],
    ['dscr', 1.456, '1,46x', 'pos'],
    ['dscr', 0.8, '0,80x', 'neg'],
    ['dscr', 1, '1,00x', 'pos'],
    ['dscr', 0, '—', 'dim'],
    ['dscr', -0.5, '—', 'dim'],
  ] as const)('%s = %s prints %s', (key, value, text, tone) => {
    expect(statementCell(key, value)).toEqual({ text, tone });
  });

  it('leaves the total of a stock line empty', () => {
    const totals = { acum: 5_000_000, caixa: 5_000_000 };
    expect(statementTotal({ key: 'acum', label: 'Caixa acumulado', group: 'resultado', stock: true }, totals)).toBeNull();
    expect(statementTotal({ key: 'caixa', label: 'Caixa do mês', group: 'resultado', stock: false }, totals)).toEqual({ text: '5,00 MM', tone: 'pos' });
  });
});
