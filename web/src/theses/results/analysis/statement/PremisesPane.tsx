import { PremisesSections, usePremises } from '../../../../exports/PremisesSections';
import type { MacroSnapshot, PropertyRecord, ScenarioResult } from '../../../engine/types';
import type { ScenarioSlot } from '../../../editors/inputPanel';

/** "Premissas": the inputs behind the statement on screen, the same list the workbook carries. */
export function PremisesPane(props: { slot: ScenarioSlot; result: ScenarioResult | null; record: PropertyRecord; macro: MacroSnapshot | null }) {
  const result = props.result ?? props.slot.result;
  const loaded = usePremises(result, props.record, props.macro);
  if (!result || loaded.for === null) return <aside className="fluxo-premises" aria-label="Premissas" />;
  return (
    <aside className="fluxo-premises" aria-label="Premissas">
      <h4>Premissas</h4>
      <PremisesSections sections={loaded.sections} />
    </aside>
  );
}
