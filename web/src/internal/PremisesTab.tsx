import { useEffect, useState } from 'react';
import { loadPremises, type PremisesSection } from '../exports/premises';
import type { ScenarioSlot } from '../theses/editors/inputPanel';
import { engineCall } from '../theses/engine/engineClient';
import type { MacroSnapshot, PropertyRecord } from '../theses/engine/types';

/** "Premissas": the premises list of the focused scenario, in two columns. */
export function PremisesTab({ slot, record, macro }: { slot: ScenarioSlot | undefined; record: PropertyRecord; macro: MacroSnapshot | null }) {
  const result = slot?.result ?? null;
  const [loaded, setLoaded] = useState<{ for: unknown; sections: PremisesSection[] } | null>(null);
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
  if (!result) return <p className="view-empty">{slot && !slot.error ? 'Calculando…' : 'Sem dados para este cenário.'}</p>;
  if (loaded?.for !== result) return <p className="view-empty">Calculando…</p>;
  return (
    <div className="int-premises" aria-label="Premissas">
      {loaded.sections.map((s) => (
        <section key={s.titulo}>
          <h4>{s.titulo}</h4>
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
    </div>
  );
}
