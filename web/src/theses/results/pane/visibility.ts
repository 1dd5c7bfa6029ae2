// Which scenarios the results pane shows. Only the hidden ids are kept (in the pane's state,
// never stored), so a scenario added later shows up on its own.

export interface Identified {
  id: string;
}

/** The scenarios not hidden; all of them when hiding would leave none. */
export function visibleScenarios<T extends Identified>(scenarios: readonly T[], hidden: ReadonlySet<string>): T[] {
  const shown = scenarios.filter((s) => !hidden.has(s.id));
  return shown.length > 0 ? shown : [...scenarios];
}

/** Hides or shows one scenario; hiding the last visible one changes nothing. Starts from what
 *  is on screen, so ids of removed scenarios and a fallback to "all" do not linger. */
export function toggleHidden(scenarios: readonly Identified[], hidden: ReadonlySet<string>, id: string): Set<string> {
  const visible = visibleScenarios(scenarios, hidden);
  const next = new Set(scenarios.filter((s) => !visible.includes(s)).map((s) => s.id));
  if (next.has(id)) next.delete(id);
  else if (visible.length > 1 && visible.some((s) => s.id === id)) next.add(id);
  return next;
}

/** The toggle that cannot be switched off: the only scenario still visible. */
export function isLockedVisible(scenarios: readonly Identified[], hidden: ReadonlySet<string>, id: string): boolean {
  const visible = visibleScenarios(scenarios, hidden);
  return visible.length === 1 && visible[0]?.id === id;
}
