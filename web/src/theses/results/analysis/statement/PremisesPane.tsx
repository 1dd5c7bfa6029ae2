import { useMemo } from 'react';
import { MISSING } from '../../../../common/format';
import type { ScenarioSlot } from '../../../editors/inputPanel';
import type { MacroSnapshot, PropertyRecord, ScenarioResult } from '../../../engine/types';
import { indexKey, useIndexTexts } from '../useIndexTexts';
import { premiseIndices, premisesList } from './premises';

/** "Premissas": the inputs behind the statement on screen. */
export function PremisesPane(props: { slot: ScenarioSlot; result: ScenarioResult | null; record: PropertyRecord; macro: MacroSnapshot | null }) {
  const { slot, macro } = props;
  const result = props.result ?? slot.result;
  const data = slot.normalized?.data ?? null;
  const specs = useMemo(() => (data ? premiseIndices(data) : []), [data]);
  const texts = useIndexTexts(specs);
  if (!data || !result) return <aside className="fluxo-premises" aria-label="Premissas" />;
  const sections = premisesList({ data, stored: slot.data, result, macro, indexText: (spec) => texts.get(indexKey(spec)) ?? MISSING });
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
