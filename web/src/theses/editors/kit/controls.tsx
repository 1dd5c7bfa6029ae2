import type { ReactNode } from 'react';
import { NumberField } from '../../../common/fields';
import type { FundingSource } from '../../engine/types';

/** A labelled field: the label above, a hint under it. */
export function Field(props: { label: string; hint?: string; children: ReactNode; className?: string }) {
  return (
    <label className={`ed-field${props.className ? ` ${props.className}` : ''}`}>
      <span className="ed-label">{props.label}</span>
      {props.children}
      {props.hint && <small className="hint">{props.hint}</small>}
    </label>
  );
}

export function Switch(props: { label: string; checked: boolean; onChange: (on: boolean) => void; title?: string; disabled?: boolean }) {
  return (
    <label className="ed-switch" title={props.title}>
      <input type="checkbox" role="switch" checked={props.checked} disabled={props.disabled} onChange={(e) => props.onChange(e.target.checked)} />
      <span>{props.label}</span>
    </label>
  );
}

/** A row of mutually exclusive buttons. */
export function Segmented<T extends string>(props: {
  label: string;
  value: T | null;
  options: readonly { value: T; label: string; title?: string }[];
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  return (
    <div className="seg" role="group" aria-label={props.label}>
      {props.options.map((o) => (
        <button
          key={o.value}
          type="button"
          className={`seg-btn${props.value === o.value ? ' is-on' : ''}`}
          aria-pressed={props.value === o.value}
          title={o.title}
          disabled={props.disabled}
          onClick={() => o.value !== props.value && props.onChange(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

export interface SourceChoice {
  fonte: FundingSource;
  pct: number | null;
}

/**
 * Who pays a cost: "Híbrido" (proportional, or a fixed CRI share once a percentage is typed),
 * "CRI" or "Equity". `value` is the stored source, else the engine's default for it.
 */
export function SourcePicker(props: {
  label: string;
  value: string | null | undefined;
  pct: number | null | undefined;
  onChange: (next: SourceChoice) => void;
}) {
  const value = props.value ?? 'proporcional';
  const hybrid = value === 'hibrido' || (value !== 'cri' && value !== 'equity');
  return (
    <div className="src-picker">
      <span className="ed-label">{props.label}</span>
      <span className="hint">fonte:</span>
      <Segmented<'hibrido' | 'cri' | 'equity'>
        label={props.label}
        value={hybrid ? 'hibrido' : (value as 'cri' | 'equity')}
        options={[
          { value: 'hibrido', label: 'Híbrido' },
          { value: 'cri', label: 'CRI' },
          { value: 'equity', label: 'Equity' },
        ]}
        onChange={(v) => props.onChange(v === 'hibrido' ? { fonte: 'proporcional', pct: null } : { fonte: v, pct: props.pct ?? null })}
      />
      {hybrid && (
        <span className="src-pct">
          <NumberField
            label={`${props.label} · % CRI`}
            value={value === 'hibrido' ? (props.pct ?? null) : null}
            decimals={4}
            max={100}
            placeholder="% CRI"
            onChange={(pct) => props.onChange(pct === null ? { fonte: 'proporcional', pct: null } : { fonte: 'hibrido', pct })}
          />
        </span>
      )}
    </div>
  );
}
