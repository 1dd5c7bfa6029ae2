import { useEffect, useState } from 'react';
import type { SavedProperty } from '../../platform/platformApi';
import { engineCall } from '../engine/engineClient';
import type { MacroSnapshot } from '../engine/types';
import { isObject, thesesOf } from '../model/theses';
import { propertyInputOf } from '../store/thesisRunStore';

/** `capexTotal` of every thesis's base scenario, by "<savedId>/<teseId>"; from the engine. */
export function useBaseCapex(saved: readonly SavedProperty[], macro: MacroSnapshot | null): ReadonlyMap<string, number | null> {
  const [capex, setCapex] = useState<ReadonlyMap<string, number | null>>(new Map());
  useEffect(() => {
    let live = true;
    const jobs: Promise<[string, number | null]>[] = [];
    for (const entry of saved) {
      const property = propertyInputOf(entry.scenario);
      for (const t of thesesOf(entry.scenario)) {
        const key = `${entry.id}/${String(t.id)}`;
        const data = isObject(t.data) ? t.data : {};
        jobs.push(
          engineCall('scenario', { data, property, macro, include: { statements: [] } })
            .then((r): [string, number | null] => [key, r.cc.capexTotal])
            .catch((): [string, number | null] => [key, null]),
        );
      }
    }
    void Promise.all(jobs).then((pairs) => {
      if (live) setCapex(new Map(pairs));
    });
    return () => {
      live = false;
    };
  }, [saved, macro]);
  return capex;
}
