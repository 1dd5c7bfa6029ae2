import { PremisesSections, usePremises } from '../exports/PremisesSections';
import type { ScenarioSlot } from '../theses/editors/inputPanel';
import type { MacroSnapshot, PropertyRecord } from '../theses/engine/types';

/** "Premissas": the premises list of the focused scenario, in two columns. */
export function PremisesTab({ slot, record, macro }: { slot: ScenarioSlot | undefined; record: PropertyRecord; macro: MacroSnapshot | null }) {
  const result = slot?.result ?? null;
  const loaded = usePremises(result, record, macro);
  if (!result) return <p className="view-empty">{slot && !slot.error ? 'Calculando…' : 'Sem dados para este cenário.'}</p>;
  if (loaded.for !== result) return <p className="view-empty">Calculando…</p>;
  return (
    <div className="int-premises" aria-label="Premissas">
      <PremisesSections sections={loaded.sections} heading="h4" />
    </div>
  );
}
