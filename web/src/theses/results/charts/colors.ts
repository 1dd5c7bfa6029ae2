// Chart colours from the theme, so both palettes apply without re-rendering.
import type { ScenarioSlot } from '../../editors/inputPanel';

export const scenarioColor = (cor: ScenarioSlot['cor']): string => `var(--chart-${cor})`;

/** Funding sources of the disbursement bars. */
export const SOURCE_COLORS = { equity: 'var(--violet)', cri: 'var(--sky)', permuta: 'var(--champagne)', acum: 'var(--fg-muted)' } as const;

// Apart from the scenario colours, so a holder's curve is not read as a scenario.
const PARTICIPANT_COLORS = ['var(--sky)', 'var(--positive)', 'var(--champagne)', 'var(--accent)', 'var(--violet)', 'var(--fg-muted)'];

/** The i-th holder's curve. */
export const participantColor = (i: number): string => PARTICIPANT_COLORS[i % PARTICIPANT_COLORS.length]!;
