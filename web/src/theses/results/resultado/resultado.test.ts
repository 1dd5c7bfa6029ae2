// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { EngineRequests, JsonObject, ScenarioResult } from '../../engine/types';
import { resultadoView } from './resultado';

let run: (data: JsonObject) => ScenarioResult;
let retrofit: EngineRequests['thesis'];

beforeAll(async () => {
  (globalThis as unknown as { window: unknown }).window = globalThis;
  const { default: createOrvEngine } = await import('../../../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  retrofit = JSON.parse(
    readFileSync(fileURLToPath(new URL('../../../../../engine/tests/fixtures/retrofit.json', import.meta.url)), 'utf8'),
  ) as EngineRequests['thesis'];
  run = (data) =>
    JSON.parse(engine.call('scenario', JSON.stringify({ data, property: retrofit.property, macro: retrofit.macro, include: { statements: [] } }))) as ScenarioResult;
});

describe('Resultado tab', () => {
  it('counts only the three swap totals as "Permuta" in a retrofit, not the acquisition', () => {
    const data = structuredClone(retrofit.tese.data!) as JsonObject & { obras: { soft_costs: JsonObject[] } };
    // The management fee paid in kind by a partner who joins the equity.
    data.obras.soft_costs[0] = { ...data.obras.soft_costs[0], permuta: true, permuta_pct: 100, permuta_equity: true, permuta_empresa_nome: 'Gestora X' };
    const r = run(data);
    expect(r.cc.acquisicaoRetrofit).toBe(31_000_000);
    const swaps = r.cc.permutaTerreno + r.cc.permutaSoft + r.cc.permutaObra;
    expect(swaps).toBeGreaterThan(0);

    const view = resultadoView(r, data);
    const parts = Object.fromEntries(view.sources.map((p) => [p.key, p.value]));
    expect(parts).toEqual({ cri: r.eqc.criLiquido, equity: r.eqc.equityNec, permuta: swaps });
    // The results pane's "Permuta" (CAPEX outside cash) would carry the 31M acquisition too.
    expect(r.cc.capexTotal - r.cc.capexCash).toBeGreaterThan(swaps + 30_000_000);
    expect(view.sources.reduce((sum, p) => sum + p.share, 0)).toBeCloseTo(100, 9);

    expect(view.projeto.map((f) => f.label)).toContain('↳ Aquisição (retrofit)');
    expect(view.holders.map((h) => [h.nome, h.permuta])).toEqual([
      ['Investidor', false],
      ['Gestora X', true],
    ]);
  });

  it('leaves out the zero parts, and the acquisition line outside a retrofit', () => {
    const data = structuredClone(retrofit.tese.data!) as JsonObject;
    delete data.retrofit;
    const view = resultadoView(run(data), data);
    expect(view.sources.map((p) => p.key)).toEqual(['cri', 'equity']);
    expect(view.projeto.map((f) => f.label)).not.toContain('↳ Aquisição (retrofit)');
    expect(view.saida.find((f) => f.key === 'forma')?.text).toBe('Venda');
  });
});
