import { useEffect, useMemo, useState } from 'react';
import { MISSING } from '../../../common/format';
import { engineCall } from '../../engine/engineClient';
import type { Indexacao } from '../../engine/types';

export const indexKey = (spec: Indexacao): string => JSON.stringify(spec);

/** Short forms of the indices, asked of the engine (each answer memoised by the client). */
export function useIndexTexts(specs: Indexacao[]): Map<string, string> {
  const keys = useMemo(() => [...new Set(specs.map(indexKey))], [specs]);
  const joined = keys.join('\n');
  const [texts, setTexts] = useState<Map<string, string>>(new Map());
  useEffect(() => {
    let live = true;
    const wanted = joined ? joined.split('\n') : [];
    void Promise.all(
      wanted.map((key) =>
        engineCall('index-text', { spec: JSON.parse(key) as Indexacao }).then(
          (r) => [key, r.short] as const,
          () => [key, MISSING] as const,
        ),
      ),
    ).then((pairs) => live && setTexts(new Map(pairs)));
    return () => {
      live = false;
    };
  }, [joined]);
  return texts;
}

