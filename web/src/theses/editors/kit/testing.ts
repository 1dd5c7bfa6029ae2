// Test support: scenario slots and a stand-in engine that answers the editors' small calls.
import type { ScenarioSlot } from '../inputPanel';
import type { EngineCallName, EngineRequests, EngineResults, JsonObject, NormalizedScenario } from '../../engine/types';
import { createEngineAnswers, type EngineAnswers } from './engineAnswers';

const COLOURS = ['amber', 'cyan', 'magenta', 'violet'] as const;

export function slot(index: number, data: JsonObject, normalized: NormalizedScenario | null = null): ScenarioSlot {
  return {
    id: index === 0 ? '__cb__' : `c${index}`,
    nome: index === 0 ? 'CB' : `C${index}`,
    cor: COLOURS[index] ?? 'violet',
    path: index === 0 ? 'detalhamento.teses.0.data' : `detalhamento.teses.0.cenarios.${index - 1}.data`,
    data,
    normalized,
    result: null,
    error: null,
  };
}

/** Current annual rates by indexer for `index-rate`; an S-curve of equal months. */
export function fakeAnswers(current: Record<string, number> = { ipca: 4.5, cdi: 10.65 }): { answers: EngineAnswers; calls: string[] } {
  const calls: string[] = [];
  const answer = <N extends EngineCallName>(name: N, request: EngineRequests[N]): EngineResults[N] => {
    if (name === 'index-rate') {
      const { spec } = request as EngineRequests['index-rate'];
      if (!spec) return { annual: null } as EngineResults[N];
      const base = spec.mode === 'manual' ? spec.manual_rate : spec.mode === 'travado' ? spec.locked_rate : (current[spec.indexer] ?? null);
      const annual = base === null ? null : Math.round((base + (spec.spread ?? 0)) * 100) / 100;
      return { annual } as EngineResults[N];
    }
    if (name === 's-curve') {
      const { n } = request as EngineRequests['s-curve'];
      return { curve: Array.from({ length: n }, () => Math.round(10000 / n) / 100) } as EngineResults[N];
    }
    throw new Error(`sem resposta de teste para ${name}`);
  };
  const answers = createEngineAnswers((name, request) => {
    calls.push(name);
    try {
      return Promise.resolve(answer(name, request));
    } catch (error) {
      return Promise.reject(error instanceof Error ? error : new Error(String(error)));
    }
  });
  return { answers, calls };
}
