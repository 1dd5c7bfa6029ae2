import { MonthCountField, NumberField, TextField } from '../../../common/fields';
import { NUMBER_LIMITS, shownPtBrNumber } from '../../../common/numericTyping';
import type { ScenarioSlot } from '../inputPanel';
import { deltaAgainstBase } from './delta';
import { readOnlyText, whole } from './formats';

export type GridValue = number | string | boolean | null;

export type GridKind = 'money' | 'pct' | 'area' | 'month' | 'num' | 'text' | 'select' | 'switch';

/** One row of a per-scenario grid, described by data; one cell per scenario. */
export interface GridRow {
  /** Stable React key; the label when absent. */
  key?: string;
  label: string;
  kind: GridKind;
  /** Decimal digits: 2, or 4 for soft-cost and CRI-share percentages; 0 for read-only totals. */
  decimals?: 0 | 2 | 4;
  /** Largest accepted value (numbers and months). */
  max?: number;
  /** Read-only cells print "<prefix> <value> <suffix>". */
  prefix?: string;
  suffix?: string;
  options?: readonly { value: string; label: string }[];
  /** A short text under the label. */
  hint?: string;
  /** The stored value of this scenario (null/undefined: empty). */
  read(slot: ScenarioSlot, index: number): GridValue | undefined;
  /** What the engine uses when the cell is empty (its `normalize` answer), shown greyed. */
  placeholder?(slot: ScenarioSlot, index: number): GridValue | undefined;
  /** Absent: the row is read-only. */
  write?(index: number, value: GridValue): void;
  disabled?(slot: ScenarioSlot, index: number): boolean;
  /** Numeric rows mark C1…C3 against CB unless this is false. */
  delta?: boolean;
}

const NUMERIC: ReadonlySet<GridKind> = new Set(['money', 'pct', 'area', 'month', 'num']);

const DEFAULT_MAX: Record<'money' | 'pct' | 'area' | 'num', number> = {
  money: NUMBER_LIMITS.money,
  pct: 1000,
  area: NUMBER_LIMITS.areaM2,
  num: NUMBER_LIMITS.money,
};

const asNumber = (v: GridValue | undefined): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** The value a numeric cell stands for: what is stored, else the default the engine applies. */
export function effectiveNumber(row: GridRow, slot: ScenarioSlot, index: number): number | null {
  return asNumber(row.read(slot, index)) ?? asNumber(row.placeholder?.(slot, index));
}

function placeholderText(row: GridRow, value: GridValue | undefined): string | undefined {
  if (value === null || value === undefined || value === '') return undefined;
  if (typeof value === 'number') {
    const places = row.decimals ?? 2;
    return row.kind === 'month' ? whole(value) : shownPtBrNumber(value, 0, places);
  }
  if (typeof value === 'boolean') return value ? 'sim' : 'não';
  return row.options?.find((o) => o.value === value)?.label ?? value;
}

function Cell({ row, slot, index }: { row: GridRow; slot: ScenarioSlot; index: number }) {
  const label = `${row.label} · ${slot.nome}`;
  const value = row.read(slot, index);
  const placeholder = row.placeholder?.(slot, index);
  const disabled = row.disabled?.(slot, index) ?? false;
  const write = row.write;

  if (!write) {
    if (NUMERIC.has(row.kind)) {
      const n = asNumber(value) ?? asNumber(placeholder);
      return (
        <span className="grid-ro" aria-label={label}>
          {row.kind === 'month' ? (n ? [row.prefix, whole(n), row.suffix].filter(Boolean).join(' ') : '—') : readOnlyText(n, row.decimals ?? 2, row.prefix, row.suffix)}
        </span>
      );
    }
    const text = placeholderText(row, value ?? placeholder);
    return (
      <span className="grid-ro" aria-label={label}>
        {text ?? '—'}
      </span>
    );
  }

  switch (row.kind) {
    case 'month':
      return (
        <MonthCountField
          label={label}
          value={asNumber(value)}
          max={row.max}
          placeholder={placeholderText(row, placeholder)}
          disabled={disabled}
          onChange={(v) => write(index, v)}
        />
      );
    case 'money':
    case 'pct':
    case 'area':
    case 'num':
      return (
        <NumberField
          label={label}
          value={asNumber(value)}
          decimals={row.decimals === 4 ? 4 : 2}
          // Narrow columns: whole values show without ",00" until the cell is edited.
          minDecimals={0}
          max={row.max ?? DEFAULT_MAX[row.kind]}
          placeholder={placeholderText(row, placeholder)}
          disabled={disabled}
          onChange={(v) => write(index, v)}
        />
      );
    case 'text':
      return (
        <TextField
          label={label}
          value={typeof value === 'string' ? value : null}
          placeholder={placeholderText(row, placeholder)}
          onChange={(v) => write(index, v)}
        />
      );
    case 'select': {
      const current = typeof value === 'string' ? value : typeof placeholder === 'string' ? placeholder : '';
      return (
        <select className="field-input" aria-label={label} value={current} disabled={disabled} onChange={(e) => write(index, e.target.value)}>
          {current === '' && <option value="">—</option>}
          {row.options?.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      );
    }
    case 'switch': {
      const on = typeof value === 'boolean' ? value : placeholder === true;
      return (
        <input type="checkbox" className="grid-switch" aria-label={label} checked={on} disabled={disabled} onChange={(e) => write(index, e.target.checked)} />
      );
    }
  }
}

/**
 * A label column and one column per scenario (CB first, each headed by its coloured name);
 * numeric cells of C1…C3 carry their delta against CB.
 */
export function ScenarioGrid(props: { scenarios: ScenarioSlot[]; rows: GridRow[]; focus?: number; caption?: string }) {
  const { scenarios, rows, focus } = props;
  const base = scenarios[0];
  return (
    <div className="scn-grid-wrap">
      <table className="scn-grid">
        {props.caption && <caption>{props.caption}</caption>}
        <thead>
          <tr>
            <th scope="col" className="scn-grid-corner" />
            {scenarios.map((slot, i) => (
              <th key={slot.id} scope="col" className={`scn-grid-head scn-${slot.cor}${i === focus ? ' is-focus' : ''}`}>
                <span className="scn-dot" aria-hidden="true" />
                {slot.nome}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.key ?? row.label}>
              <th scope="row" className="scn-grid-label">
                {row.label}
                {row.hint && <small className="hint">{row.hint}</small>}
              </th>
              {scenarios.map((slot, i) => {
                const delta =
                  i > 0 && base && NUMERIC.has(row.kind) && row.delta !== false
                    ? deltaAgainstBase(effectiveNumber(row, slot, i), effectiveNumber(row, base, 0))
                    : null;
                return (
                  <td key={slot.id} className={`scn-grid-cell${i === focus ? ' is-focus' : ''}`}>
                    <Cell row={row} slot={slot} index={i} />
                    {delta && <span className={`scn-delta ${delta.up ? 'is-up' : 'is-down'}`}>{delta.text}</span>}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
