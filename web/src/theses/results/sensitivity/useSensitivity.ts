import { useMemo } from 'react';
import type { MacroSnapshot, PropertyInput, TeseData } from '../../engine/types';
import { useEngineAnswer } from '../analysis/useEngineAnswer';

/** The three heat maps and three tornados of one scenario: one engine call (about 70 full
 *  runs) per change of the scenario data, the property or the macro, answered from the
 *  client's memo when they come back to a state already computed. */
export function useSensitivity(data: TeseData | null, property: PropertyInput | null, macro: MacroSnapshot | null) {
  const request = useMemo(() => (data ? { data, property, macro } : null), [data, property, macro]);
  return useEngineAnswer('sensitivity', request);
}
