// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { EngineRequests, ScenarioResult } from '../../engine/types';
import { comparisonSections, type ComparisonColumn, type ComparisonSection } from './comparison';
import { testResult } from './testResult';

const cb = (result: ScenarioResult | null): ComparisonColumn => ({ id: '__cb__', result });
const col = (id: string, result: ScenarioResult | null): ComparisonColumn => ({ id, result });

function rowOf(sections: ComparisonSection[], key: string) {
  const row = sections.flatMap((s) => s.rows).find((r) => r.key === key);
  if (!row) throw new Error(`sem a linha ${key}`);
  return row;
}

const cash = (key: string, nome: string, papel = 'lp') => ({ key, nome, papel, isCash: true, capital: 1 });

describe('comparison table', () => {
  it('prints money, percentages and multiples from the answers, "—" where a figure is missing', () => {
    const r = testResult({
      cc: { capexTotal: 1_500_000, capexCash: 1_500_000 },
      eqc: { equityNec: 600_000, criLiquido: 750_000, ltc: 55.5 },
      equityReturns: { tirEquity: 12.5, moicEquity: 1.8 },
      flux: { dscrMin: 1.234 },
    });
    const sections = comparisonSections([cb(r), col('c1', null)], r);
    const texts = (key: string) => rowOf(sections, key).cells.map((c) => c.text);
    expect(texts('tirEquity')).toEqual(['12,50%', '—']);
    expect(texts('moicEquity')).toEqual(['1,80x', '—']);
    expect(texts('capexTotal')).toEqual(['R$ 1.50M', '—']);
    expect(texts('dscrMin')[0]).toBe('1,23x');
    expect(texts('tirSponsor')[0]).toBe('—');
    // The named shares of the CAPEX; no swap, so no "Permuta %".
    expect(texts('equityPct')[0]).toBe('40,00%');
    expect(texts('criLiqPct')[0]).toBe('50,00%');
    expect(texts('criBrutoPct')[0]).toBe('55,50%');
    expect(texts('permutaPct')[0]).toBe('—');
    expect(sections.map((s) => s.title)).toEqual(['Retorno do equity', 'Projeto', 'Dívida (CRI)', 'Saída', 'Custos · estrutura de capital']);
  });

  it.each([
    { value: 100.04, base: 100, delta: null },
    { value: 100.05, base: 100, delta: '▲ +0,05%' },
    { value: 90, base: 100, delta: '▼ -10,00%' },
    { value: 5, base: 0, delta: null },
    { value: null, base: 100, delta: null },
  ])('shows Δ vs CB of $value against $base as $delta', ({ value, base, delta }) => {
    const base_ = testResult({ equityReturns: { tirEquity: base } });
    const other = testResult({ equityReturns: { tirEquity: value } });
    const [cbCell, c1Cell] = rowOf(comparisonSections([cb(base_), col('c1', other)], base_), 'tirEquity').cells;
    expect(cbCell?.delta).toBeNull();
    expect(c1Cell?.delta?.text ?? null).toBe(delta);
  });

  it('measures every visible column against CB, even when CB is hidden', () => {
    const base = testResult({ cc: { capexTotal: 100 } });
    const sections = comparisonSections([col('c1', testResult({ cc: { capexTotal: 110 } })), col('c2', testResult({ cc: { capexTotal: 100 } }))], base);
    expect(rowOf(sections, 'capexTotal').cells.map((c) => c.delta?.text ?? null)).toEqual(['▲ +10,00%', null]);
  });

  it.each([
    { name: 'one cash holder', over: {}, shown: false },
    { name: 'one cash holder and a promote', over: { wf: { promotePct: 20 } }, shown: true },
    { name: 'two cash holders', over: { cap: { participants: [cash('s', 'Orv', 'sponsor'), cash('l', 'FO')] } }, shown: true },
    {
      name: 'a swap partner',
      over: { cap: { participants: [cash('lp', 'Investidor'), { key: 'emp:t', nome: 'Trevisan', papel: 'permutante', isCash: false, capital: 1 }] } },
      shown: true,
    },
  ])('shows "Waterfall · participantes" with $name: $shown', ({ over, shown }) => {
    const r = testResult(over);
    const titles = comparisonSections([cb(r)], r).map((s) => s.title);
    expect(titles.includes('Waterfall · participantes')).toBe(shown);
    if (shown) expect(titles.indexOf('Waterfall · participantes')).toBe(1);
  });

  it('lists each holder of the visible scenarios once, with the statement returns first', () => {
    const two = [cash('s', 'Orv Capital', 'sponsor'), cash('l', 'Family Office')];
    const base = testResult({
      cap: { participants: two },
      equityReturns: { byKey: { s: { tir: 20, moic: 2 }, l: { tir: 15, moic: 1.5 } } },
      wf: { promotePct: 20, participants: [{ key: 's', nome: 'Orv Capital', papel: 'sponsor', capital: 1, ownershipPct: 50, tir: 99, moic: 9, net: [] }] },
    });
    const other = testResult({
      cap: { participants: [...two, { key: 'emp:t', nome: 'Trevisan', papel: 'permutante', isCash: false, capital: 1 }] },
      equityReturns: { byKey: { s: { tir: 22, moic: 2.1 }, 'emp:t': { tir: 30, moic: 3 } } },
      wf: { promotePct: 20 },
    });
    const section = comparisonSections([cb(base), col('c1', other)], base).find((s) => s.title === 'Waterfall · participantes');
    expect(section?.rows.map((r) => [r.label, ...r.cells.map((c) => c.text)])).toEqual([
      ['TIR · Orv Capital', '20,00%', '22,00%'],
      ['MOIC · Orv Capital', '2,00x', '2,10x'],
      ['TIR · Family Office', '15,00%', '—'],
      ['MOIC · Family Office', '1,50x', '—'],
      ['TIR · Trevisan', '—', '30,00%'],
      ['MOIC · Trevisan', '—', '3,00x'],
      ['Promote ao sponsor', '20,00%', '20,00%'],
    ]);
  });

  it('counts a retrofit acquisition in "Permuta %" (CAPEX − cash CAPEX), from the engine', async () => {
    (globalThis as unknown as { window: unknown }).window = globalThis;
    const { default: createOrvEngine } = await import('../../../generated/orv_engine.mjs');
    const engine = await createOrvEngine();
    const path = fileURLToPath(new URL('../../../../../engine/tests/fixtures/retrofit.json', import.meta.url));
    const fixture = JSON.parse(readFileSync(path, 'utf8')) as EngineRequests['thesis'];
    const request = { data: fixture.tese.data, property: fixture.property, macro: fixture.macro, include: { statements: [] } };
    const r = JSON.parse(engine.call('scenario', JSON.stringify(request))) as ScenarioResult;
    // The retrofit has no swap at all: the whole share is the existing building.
    expect(r.cc.permutaTerreno + r.cc.permutaObra + r.cc.permutaSoft).toBe(0);
    expect(r.cc.acquisicaoRetrofit).toBeGreaterThan(0);
    const expected = (r.cc.acquisicaoRetrofit / r.cc.capexTotal) * 100;
    const text = rowOf(comparisonSections([cb(r)], r), 'permutaPct').cells[0]?.text;
    expect(text).toBe(`${expected.toLocaleString('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}%`);
  });
});
