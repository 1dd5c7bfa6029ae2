// Engine answers for the editors: one store per page, keyed by the request text, so every field
// that asks the same question (an index's current rate, a default curve) shares one call and a
// re-render never asks again. The calls themselves run in the engine worker (engineClient).
import { createContext, createElement, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createStore, type Store } from '../../../common/store';
import { engineCall as workerCall } from '../../engine/engineClient';
import type { EngineCallName, EngineRequests, EngineResults } from '../../engine/types';

export type EngineCall = <N extends EngineCallName>(name: N, request: EngineRequests[N]) => Promise<EngineResults[N]>;

export type EngineAnswer = { status: 'pending' } | { status: 'done'; value: unknown } | { status: 'error'; error: string };

/** Answers kept at most; the oldest go first (the worker client keeps its own memo as well). */
const ANSWER_LIMIT = 512;

export interface EngineAnswers {
  state: Store<ReadonlyMap<string, EngineAnswer>>;
  /** Ask once per request text; the answer lands in `state`. */
  ask<N extends EngineCallName>(name: N, request: EngineRequests[N]): string;
  /** The answer itself, for operations that need it before writing (locking a rate). */
  call: EngineCall;
}

export function requestKey(name: EngineCallName, request: unknown): string {
  return `${name}\n${JSON.stringify(request)}`;
}

export function createEngineAnswers(call: EngineCall): EngineAnswers {
  const state = createStore<ReadonlyMap<string, EngineAnswer>>(new Map());
  const settle = (key: string, answer: EngineAnswer) =>
    state.setState((current) => {
      const next = new Map(current);
      next.delete(key);
      next.set(key, answer);
      while (next.size > ANSWER_LIMIT) {
        const oldest = next.keys().next().value;
        if (oldest === undefined) break;
        next.delete(oldest);
      }
      return next;
    });
  return {
    state,
    call,
    ask(name, request) {
      const key = requestKey(name, request);
      if (state.getState().has(key)) return key;
      settle(key, { status: 'pending' });
      call(name, request).then(
        (value) => settle(key, { status: 'done', value }),
        (error: unknown) => settle(key, { status: 'error', error: error instanceof Error ? error.message : String(error) }),
      );
      return key;
    },
  };
}

let shared: EngineAnswers | null = null;
const defaultAnswers = (): EngineAnswers => (shared ??= createEngineAnswers(workerCall));

const EngineAnswersContext = createContext<EngineAnswers | null>(null);

/** Gives the editors below another engine (tests, a harness); the worker otherwise. */
export function EngineAnswersProvider({ answers, children }: { answers: EngineAnswers; children: ReactNode }) {
  return createElement(EngineAnswersContext.Provider, { value: answers }, children);
}

export function useEngineAnswers(): EngineAnswers {
  return useContext(EngineAnswersContext) ?? defaultAnswers();
}

export interface AnswerView<T> {
  /** The answer to this request, or the last one this view had while the new one runs. */
  value: T | null;
  error: string | null;
  pending: boolean;
}

/** The engine's answer to `request` (null: nothing to ask). */
export function useEngineAnswer<N extends EngineCallName>(name: N, request: EngineRequests[N] | null): AnswerView<EngineResults[N]> {
  const answers = useEngineAnswers();
  const key = request === null ? null : requestKey(name, request);
  const answer = useSyncExternalStore(
    answers.state.subscribe,
    () => (key === null ? undefined : answers.state.getState().get(key)),
    () => (key === null ? undefined : answers.state.getState().get(key)),
  );
  useEffect(() => {
    // The key is the request's text: a new object with the same content asks nothing new.
    if (key !== null && request !== null) answers.ask(name, request);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [answers, name, key]);
  // The last answer this view showed stays up while the next one runs (no flicker per key).
  const [last, setLast] = useState<unknown>(null);
  if (answer?.status === 'done' && answer.value !== last) setLast(answer.value);
  if (key === null) return { value: null, error: null, pending: false };
  return {
    value: (answer?.status === 'done' ? answer.value : last) as EngineResults[N] | null,
    error: answer?.status === 'error' ? answer.error : null,
    pending: answer === undefined || answer.status === 'pending',
  };
}
