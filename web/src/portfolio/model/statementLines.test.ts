// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { PortfolioResult, SingleCri } from '../../theses/engine/types';
import { RESERVE_DEPOSITS_KEY, RETURNED_RESERVES_KEY, reserveLines, withReturnedReserves } from './statementLines';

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

describe('the reserve account as lines of the single-CRI equity statement', () => {
  it.each(['alinhado', 'guarda_chuva'] as const)('%s: deposits and returns counted in the cash, never the same money twice', (modo) => {
    const single = singleCri(modo);
    const exit = single.aligned ?? single.umbrella;
    const before = single.statement.equity;
    const after = withReturnedReserves(before, single);
    const { deposits, returned } = reserveLines(single);
    const last = after.rows.length - 1;
    expect(returned).toBeGreaterThan(0);
    // Among the lines, before the results.
    const resultsAt = after.cols.findIndex((c) => c.group === 'resultado');
    expect(after.cols.findIndex((c) => c.key === RETURNED_RESERVES_KEY)).toBeLessThan(resultsAt);
    expect(after.rows.map((r) => r.v[RETURNED_RESERVES_KEY])).toEqual(after.rows.map((_, t) => (t === last ? returned : 0)));

    if (modo === 'alinhado') {
      // The payoff repays the CRI's part, so the parked reserves come back whole; the deposits
      // are the calls (CRI and equity parts) that went into the account.
      expect(returned).toBe(exit!.reservasSaida);
      expect(after.totals[RESERVE_DEPOSITS_KEY]).toBeCloseTo(-single.schedule.reservaParada, 2);
      expect(after.cols.findIndex((c) => c.key === RESERVE_DEPOSITS_KEY)).toBeLessThan(resultsAt);
      // What the account earned is all that changes the final cash.
      expect(after.totals.acum).toBeCloseTo((before.totals.acum ?? 0) + exit!.reservasSaida - single.schedule.reservaParada, 2);
    } else {
      // The umbrella's account holds the equity's share and the fund's yield, at the exit only.
      expect(returned).toBe(before.contaReserva[before.horizon]);
      expect(after.cols.some((c) => c.key === RESERVE_DEPOSITS_KEY)).toBe(false);
      expect(after.totals.acum).toBeCloseTo((before.totals.acum ?? 0) + returned, 2);
      expect(after.rows.slice(0, last).map((r) => r.v.acum)).toEqual(before.rows.slice(0, last).map((r) => r.v.acum));
    }
    // Every month: the cash is the engine's plus the account's movement, and adds up.
    for (const [t, row] of after.rows.entries()) {
      const moved = (deposits[t] ?? 0) * (modo === 'alinhado' ? 1 : 0) + (t === last ? returned : 0);
      expect(row.v.caixa).toBeCloseTo((before.rows[t]!.v.caixa ?? 0) + moved, 2);
      expect(row.v.entradas! - row.v.saidas!).toBeCloseTo(row.v.caixa!, 2);
    }
    expect(after.totals.acum).toBe(after.rows[last]!.v.acum);
  });

  it('leaves the CRI view and a structure without reserves alone', () => {
    const single = singleCri('alinhado');
    expect(withReturnedReserves(single.statement.cri, single)).toBe(single.statement.cri);
    const account = single.statement.equity.contaReserva.map(() => 0);
    const none = {
      ...single,
      aligned: { ...single.aligned!, reservasSaida: 0 },
      statement: { ...single.statement, equity: { ...single.statement.equity, contaReserva: account } },
    };
    expect(withReturnedReserves(none.statement.equity, none)).toBe(none.statement.equity);
  });
});
