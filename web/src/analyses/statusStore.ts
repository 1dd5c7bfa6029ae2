// Which analyses run, their progress texts and their last failures, for the whole interface.
// Reset when the property view moves to another record; a run started before the reset keeps
// running but no longer touches the status (its epoch is over), so it cannot clear the running
// mark or set an error on the property now shown.

import { createStore } from '../common/store';

export type AnalysisKey = 'hidrografia' | 'vizinhanca' | 'ambiental' | 'acessos' | 'analise' | 'topografia';

export interface AnalysisStatus {
  epoch: number;
  running: ReadonlySet<string>;
  message: Readonly<Record<string, string>>;
  errors: Readonly<Record<string, string>>;
  /** Sources of a running environmental analysis already answered (shown as they arrive). */
  partial: Readonly<Record<string, unknown>>;
}

const initial = (epoch: number): AnalysisStatus => ({ epoch, running: new Set(), message: {}, errors: {}, partial: {} });

export const analysisStatusStore = createStore<AnalysisStatus>(initial(0));

const without = (map: Readonly<Record<string, string>>, key: string) => {
  if (!(key in map)) return map;
  const copy = { ...map };
  delete copy[key];
  return copy;
};

/** Status operations bound to one epoch: after a reset they do nothing. */
export function statusFor(epoch = analysisStatusStore.getState().epoch) {
  const live = () => analysisStatusStore.getState().epoch === epoch;
  const update = (change: (s: AnalysisStatus) => AnalysisStatus) => {
    if (live()) analysisStatusStore.setState(change);
  };
  return {
    live,
    setRunning(key: string, on: boolean, message?: string): void {
      update((s) => {
        const running = new Set(s.running);
        if (on) {
          running.add(key);
          return { ...s, running, message: message === undefined ? s.message : { ...s.message, [key]: message }, errors: without(s.errors, key) };
        }
        running.delete(key);
        return { ...s, running, message: without(s.message, key) };
      });
    },
    setMessage(key: string, message: string): void {
      update((s) => (s.running.has(key) ? { ...s, message: { ...s.message, [key]: message } } : s));
    },
    setError(key: string, text: string | null | undefined): void {
      update((s) => ({ ...s, errors: text ? { ...s.errors, [key]: text } : without(s.errors, key) }));
    },
    setPartial(key: string, value: unknown): void {
      update((s) => ({ ...s, partial: { ...s.partial, [key]: value } }));
    },
  };
}

export type StatusOps = ReturnType<typeof statusFor>;

export const analysisStatus = {
  // These act on whatever epoch is current.
  setRunning: (key: string, on: boolean, message?: string) => statusFor().setRunning(key, on, message),
  setError: (key: string, text: string | null | undefined) => statusFor().setError(key, text),
  isRunning: (key: string) => analysisStatusStore.getState().running.has(key),
  reset: () => analysisStatusStore.setState((s) => initial(s.epoch + 1)),
};
