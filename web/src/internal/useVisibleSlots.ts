import { useEffect, useMemo, useState } from 'react';
import { engineCall } from '../theses/engine/engineClient';
import { EngineError, type MacroSnapshot, type PropertyRecord } from '../theses/engine/types';
import type { ScenarioSlot } from '../theses/editors/inputPanel';
import { SCENARIO_COLORS, type ScenarioRef } from '../theses/model/scenarios';
import { propertyInputOf } from '../theses/store/thesisRunStore';

const messageOf = (error: unknown): string => (error instanceof EngineError ? error.message : 'O motor de cálculo não respondeu.');

/** The figures of the visible scenarios of one thesis, as the results views take them. */
export function useVisibleSlots(record: PropertyRecord, visible: readonly ScenarioRef[], macro: MacroSnapshot | null): ScenarioSlot[] {
  // Colours by position in the visible list, as the chips of this environment are.
  const refs = useMemo(() => visible.map((s, k) => ({ ...s, cor: SCENARIO_COLORS[k % SCENARIO_COLORS.length] ?? s.cor })), [visible]);
  const propertyKey = JSON.stringify(propertyInputOf(record));
  const property = useMemo(() => JSON.parse(propertyKey) as PropertyRecord, [propertyKey]);
  const empty = useMemo(() => refs.map((s) => ({ ...s, normalized: null, result: null, error: null })), [refs]);
  const [answer, setAnswer] = useState<{ refs: readonly ScenarioRef[]; slots: ScenarioSlot[] } | null>(null);

  useEffect(() => {
    let live = true;
    const include = { statements: [] };
    void Promise.all([
      Promise.allSettled(refs.map((s) => engineCall('scenario', { data: s.data, property, macro, include }))),
      Promise.allSettled(refs.map((s) => engineCall('normalize', { data: s.data, property }))),
    ]).then(([figures, norms]) => {
      if (!live) return;
      setAnswer({
        refs,
        slots: refs.map((s, k) => {
          const f = figures[k];
          const n = norms[k];
          return {
            ...s,
            result: f?.status === 'fulfilled' ? f.value : null,
            error: f?.status === 'rejected' ? messageOf(f.reason) : null,
            normalized: n?.status === 'fulfilled' ? n.value : null,
          };
        }),
      });
    });
    return () => {
      live = false;
    };
  }, [refs, property, macro]);

  return answer?.refs === refs ? answer.slots : empty;
}
