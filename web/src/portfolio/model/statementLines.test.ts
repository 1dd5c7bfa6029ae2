// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { PortfolioResult, SingleCri } from '../../theses/engine/types';
import { RETURNED_RESERVES_KEY, returnedReserves, withReturnedReserves } from './statementLines';

const fixture = (name: string) =>
  JSON.parse(readFileSync(fileURLToPath(new URL(`../../../../engine/tests/fixtures/${name}`, import.meta.url)), 'utf8')) as {
    property: Record<string, unknown>;
    macro: unknown;
    tese: { id: string };
  };

let call: (name: string, text: string) => string;

beforeAll(async () => {
  const { default: createOrvEngine } = await import('../../generated/orv_engine.mjs');
  call = (await createOrvEngine()).call;
});

/** Two theses under one CRI with a DSRA half paid by the CRI, so reserves come back at the exit. */
function singleCri(exitModo: 'alinhado' | 'guarda_chuva'): SingleCri {
  const a = fixture('bts_cri.json');
  const b = fixture('condominio_permuta.json');
  const properties = [
    { id: 'pa', name: 'Lote A', scenario: { ...a.property, detalhamento: { ...(a.property.detalhamento as object), teses: [a.tese] } } },
    { id: 'pb', name: 'Lote B', scenario: { detalhamento: { teses: [b.tese] } } },
  ];
  const request = {
    portfolio: {
      itens: [
        { savedId: 'pa', teseId: a.tese.id, cenarioId: '__cb__', offset: 0 },
        { savedId: 'pb', teseId: b.tese.id, cenarioId: '__cb__', offset: 6 },
      ],
      criModo: 'unico',
      criUnico: {
        volume_bruto: 60_000_000,
        carencia_meses: 18,
        duration_meses: 160,
        dsra_juros_meses: 6,
        dsra_juros_origem: 'hibrido',
        dsra_juros_cri_pct: 50,
        dsra_juros_indexacao: { indexer: 'CDI', mode: 'flutuante', spread: 0, pct: 100 },
      },
      exitModo,
    },
    properties,
    macro: a.macro,
  };
  const answer = JSON.parse(call('portfolio', JSON.stringify(request))) as PortfolioResult;
  if (!answer.singleCri) throw new Error('no single CRI');
  return answer.singleCri;
}

describe('reserves returned at the exit in the single-CRI equity statement', () => {
  it.each(['alinhado', 'guarda_chuva'] as const)('%s: one line at the exit month, counted in the cash of that month', (modo) => {
    const single = singleCri(modo);
    const exit = single.aligned ?? single.umbrella;
    const before = single.statement.equity;
    const after = withReturnedReserves(before, single);
    const value = returnedReserves(single);
    // The aligned exit hands back the parked reserves less the CRI's part; the umbrella adds
    // the parked fund's yield, as its own returns count it.
    expect(value).toBe(
      modo === 'alinhado'
        ? Math.round((exit!.reservasSaida - single.schedule.reservaParadaCri) * 100) / 100
        : before.contaReserva[before.horizon],
    );
    expect(value).toBeGreaterThan(0);

    const line = after.cols.filter((c) => c.key === RETURNED_RESERVES_KEY);
    expect(line).toHaveLength(1);
    // Among the lines, before the results.
    expect(after.cols.findIndex((c) => c.key === RETURNED_RESERVES_KEY)).toBeLessThan(after.cols.findIndex((c) => c.group === 'resultado'));
    const last = after.rows.length - 1;
    expect(after.rows.map((r) => r.v[RETURNED_RESERVES_KEY])).toEqual(after.rows.map((_, t) => (t === last ? value : 0)));
    const cashBefore = before.rows[last]!.v;
    const cashAfter = after.rows[last]!.v;
    expect(cashAfter.caixa).toBeCloseTo((cashBefore.caixa ?? 0) + value, 2);
    expect(cashAfter.acum).toBeCloseTo((cashBefore.acum ?? 0) + value, 2);
    expect(after.totals.acum).toBe(cashAfter.acum);
    // Earlier months are the engine's own.
    expect(after.rows.slice(0, last).map((r) => r.v.acum)).toEqual(before.rows.slice(0, last).map((r) => r.v.acum));
  });

  it('leaves the CRI view and a structure without reserves alone', () => {
    const single = singleCri('alinhado');
    expect(withReturnedReserves(single.statement.cri, single)).toBe(single.statement.cri);
    const none = { ...single, aligned: { ...single.aligned!, reservasSaida: single.schedule.reservaParadaCri } };
    expect(withReturnedReserves(single.statement.equity, none)).toBe(single.statement.equity);
  });
});
