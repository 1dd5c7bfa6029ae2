import { useEffect, useState } from 'react';
import { loadPremises, type PremisesSection } from '../../../../exports/premises';
import { engineCall } from '../../../engine/engineClient';
import type { MacroSnapshot, PropertyRecord, ScenarioResult } from '../../../engine/types';
import type { ScenarioSlot } from '../../../editors/inputPanel';

/** "Premissas": the inputs behind the statement on screen, the same list the workbook carries. */
export function PremisesPane(props: { slot: ScenarioSlot; result: ScenarioResult | null; record: PropertyRecord; macro: MacroSnapshot | null }) {
  const { record, macro } = props;
  const result = props.result ?? props.slot.result;
  const [sections, setSections] = useState<PremisesSection[] | null>(null);
  useEffect(() => {
    if (!result) return;
    let live = true;
    loadPremises(engineCall, result, record, macro).then(
      (next) => live && setSections(next),
      () => live && setSections(null),
    );
    return () => {
      live = false;
    };
  }, [result, record, macro]);
  if (!result || !sections) return <aside className="fluxo-premises" aria-label="Premissas" />;
  return (
    <aside className="fluxo-premises" aria-label="Premissas">
      <h4>Premissas</h4>
      {sections.map((s) => (
        <section key={s.titulo}>
          <h5>{s.titulo}</h5>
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
    </aside>
  );
}
