import { useEffect, useState } from 'react';
import { engineCall } from '../theses/engine/engineClient';
import type { MacroSnapshot, PropertyRecord, ScenarioResult } from '../theses/engine/types';
import { loadPremises, type PremisesSection } from './premises';

/** The premises of a scenario's figures, asked again when they change; `for` is the result the
 *  sections were built from (null until the first list arrives). */
export function usePremises(result: ScenarioResult | null, record: PropertyRecord, macro: MacroSnapshot | null) {
  const [loaded, setLoaded] = useState<{ for: ScenarioResult | null; sections: PremisesSection[] }>({ for: null, sections: [] });
  useEffect(() => {
    if (!result) return;
    let live = true;
    loadPremises(engineCall, result, record, macro).then(
      (sections) => live && setLoaded({ for: result, sections }),
      () => live && setLoaded({ for: result, sections: [] }),
    );
    return () => {
      live = false;
    };
  }, [result, record, macro]);
  return loaded;
}

/** The sections of a premises list; an item whose label starts with two spaces is a sub-item. */
export function PremisesSections({ sections, heading: Heading = 'h5' }: { sections: readonly PremisesSection[]; heading?: 'h4' | 'h5' }) {
  return (
    <>
      {sections.map((s) => (
        <section key={s.titulo}>
          <Heading>{s.titulo}</Heading>
          <dl>
            {s.itens.map((item, i) => (
              <div key={`${item.label}:${i}`} className={item.label.startsWith('  ') ? 'is-sub' : undefined}>
                <dt>{item.label.trim()}</dt>
                <dd>{item.valor}</dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
    </>
  );
}
