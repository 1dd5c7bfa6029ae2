// Test support: a scenario answer with only the figures a test names; the rest empty or null.
import type { ScenarioResult } from '../../engine/types';

export type DeepPartial<T> = { [K in keyof T]?: T[K] extends (infer U)[] ? (U extends object ? DeepPartial<U>[] : U[]) : T[K] extends object | null ? DeepPartial<T[K]> | null : T[K] };

const isPlain = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function merge(base: Record<string, unknown>, over: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = { ...base };
  for (const [k, v] of Object.entries(over)) out[k] = isPlain(v) && isPlain(base[k]) ? merge(base[k], v) : v;
  return out;
}

const EMPTY = {
  cn: { id: null, nome: null, cor: null, data: {}, path: null },
  cc: { terrenoValor: 0, itbi: 0, custoObra: 0, softTotal: 0, acquisicaoRetrofit: 0, capexTotal: 0, capexCash: 0 },
  corr: { totalCorrecao: 0 },
  cri: { volume: null, nominalAnnual: null },
  criLifeSerie: [],
  eqc: {
    exitCap: null,
    valorAtivo: null,
    yoc: null,
    devSpread: null,
    criLiquido: 0,
    equityNec: 0,
    reservaJuros: 0,
    ltc: null,
    ltv: null,
    criUso: {
      obras: [],
      reservas: [],
      subObras: { cri: 0, equity: 0, total: 0 },
      subReservas: { cri: 0, equity: 0, total: 0 },
      fee: 0,
      volume: 0,
      totalCri: 0,
      totalEquity: 0,
      total: 0,
      diferenca: 0,
    },
  },
  flux: { ok: false, fluxo: [], serie: [], dy: null, valorSaida: null, saldoSaida: null, dscrMin: null },
  wf: { ok: false, participants: [], promotePct: null },
  cap: { participants: [{ key: 'lp', nome: 'Investidor', papel: 'lp', isCash: true, capital: 0 }] },
  equityReturns: {
    tirEquity: null,
    tirSponsor: null,
    tirSponsorM0: null,
    moicEquity: null,
    moicSponsor: null,
    byKey: {},
    acum: [],
    acumAgg: [],
    acumByKey: {},
  },
  sourceDisbursement: [],
};

export function testResult(over: DeepPartial<ScenarioResult> = {}): ScenarioResult {
  return merge(EMPTY, over as Record<string, unknown>) as unknown as ScenarioResult;
}
