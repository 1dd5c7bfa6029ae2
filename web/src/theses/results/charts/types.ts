// What a results chart draws, apart from the chart library: the views build these from the
// engine's answers and hand them to the lazily loaded chart.

export type ValueKind = 'money' | 'pct' | 'mult';

/** One month; every other key is a series value (null: no point that month). */
export type ChartRow = { mes: number } & Record<string, number | null>;

export interface ChartLine {
  key: string;
  label: string;
  /** A CSS colour, usually one of the theme's variables. */
  color: string;
  shape: 'line' | 'area' | 'bar';
  /** Bars with the same stack id are stacked. */
  stack?: string;
  /** The right axis carries another scale (an accumulated amount). */
  axis?: 'left' | 'right';
}

export interface ChartSpec {
  rows: ChartRow[];
  lines: ChartLine[];
  /** How the left axis and the tooltip print values. */
  kind: ValueKind;
  rightKind?: ValueKind;
  /** A horizontal reference line on the left axis (DSCR 1). */
  reference?: number;
}
