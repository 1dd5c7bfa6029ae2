import { useState, type ClipboardEvent } from 'react';
import {
  NUMBER_LIMITS,
  NUMBER_TEXTS,
  readMonth,
  readMonthCount,
  readPastedNumber,
  readTypedNumber,
  shownPtBrNumber,
  typePtBrNumber,
} from './numericTyping';

/** A message under a field: an error keeps the record unchanged, a note only informs. */
function FieldMessage({ error, note }: { error: string | null; note: string | null }) {
  if (error) return <small className="field-error" role="alert">{error}</small>;
  if (note) return <small className="field-note">{note}</small>;
  return null;
}

interface Entry {
  text: string;
  error: string | null;
  note: string | null;
}

/**
 * An area or money field typed in pt-BR; the record only ever sees a valid number. A negative,
 * unreadable or out-of-range entry stays on screen with its message until it is corrected.
 */
export function NumberField(props: {
  value: number | null | undefined;
  onChange: (value: number | null) => void;
  placeholder?: string;
  disabled?: boolean;
  minDecimals?: number;
  label?: string;
  /** Largest value accepted; areas by default. */
  max?: number;
  /** Decimal digits kept: 2, or 4 for soft-cost and CRI-share percentages. */
  decimals?: 2 | 4;
  title?: string;
}) {
  const { value, onChange, placeholder, disabled, minDecimals = 2, label, max = NUMBER_LIMITS.areaM2, decimals = 2 } = props;
  const [entry, setEntry] = useState<Entry | null>(null);

  const accept = (input: string, note: string | null = null) => {
    const next = readTypedNumber(input, max, decimals);
    setEntry({ text: next.text, error: next.error, note: next.error ? null : (note ?? next.note) });
    if (!next.error) onChange(next.value);
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    const pasted = readPastedNumber(event.clipboardData.getData('text'));
    event.preventDefault();
    const input = event.currentTarget;
    const start = input.selectionStart ?? 0;
    const end = input.selectionEnd ?? input.value.length;
    if ('error' in pasted) {
      setEntry({ text: event.clipboardData.getData('text'), error: pasted.error, note: null });
      return;
    }
    const before = input.value.slice(0, start).replace(/\./g, '');
    const after = input.value.slice(end).replace(/\./g, '');
    const combined = `${before}${pasted.text}${after}`;
    const shown = typePtBrNumber(combined, decimals).text;
    accept(combined, pasted.converted ? NUMBER_TEXTS.converted(shown) : null);
  };

  return (
    <>
      <input
        className={`field-input field-input--number${entry?.error ? ' is-invalid' : ''}`}
        inputMode="decimal"
        aria-label={label}
        aria-invalid={entry?.error ? true : undefined}
        placeholder={placeholder}
        disabled={disabled}
        value={entry?.text ?? shownPtBrNumber(value, minDecimals)}
        onFocus={() => {
          if (!entry?.error) {
            const text = typeof value === 'number' ? typePtBrNumber(String(value).replace('.', ','), decimals).text : '';
            setEntry({ text, error: null, note: null });
          }
        }}
        onChange={(e) => accept(e.target.value)}
        onPaste={onPaste}
        // A rejected entry stays visible; a valid one is shown formatted again.
        onBlur={() => setEntry((current) => (current?.error ? current : null))}
      />
      {entry && <FieldMessage error={entry.error} note={entry.note} />}
    </>
  );
}

/** A number of months (or a month of the thesis timeline): digits only, up to `max`. */
export function MonthCountField(props: {
  value: number | null | undefined;
  onChange: (value: number | null) => void;
  placeholder?: string;
  disabled?: boolean;
  label?: string;
  max?: number;
  title?: string;
}) {
  const { value, onChange, max } = props;
  const [entry, setEntry] = useState<Entry | null>(null);
  return (
    <>
      <input
        className={`field-input field-input--number${entry?.error ? ' is-invalid' : ''}`}
        inputMode="numeric"
        aria-label={props.label}
        aria-invalid={entry?.error ? true : undefined}
        title={props.title}
        placeholder={props.placeholder}
        disabled={props.disabled}
        value={entry?.text ?? (typeof value === 'number' && Number.isFinite(value) ? String(value) : '')}
        onFocus={() => setEntry((current) => current ?? { text: typeof value === 'number' ? String(value) : '', error: null, note: null })}
        onChange={(e) => {
          const next = readMonthCount(e.target.value, max);
          setEntry({ text: next.text, error: next.error, note: null });
          if (!next.error) onChange(next.value);
        }}
        onBlur={() => setEntry((current) => (current?.error ? current : null))}
      />
      {entry && <FieldMessage error={entry.error} note={entry.note} />}
    </>
  );
}

/** "MM/AAAA"; the record only gets a complete, real month (or null when emptied). */
export function MonthField(props: { value: string | null | undefined; onChange: (value: string | null) => void; label?: string }) {
  const [typed, setTyped] = useState<string | null>(null);
  const [focused, setFocused] = useState(false);
  const entry = typed === null ? null : readMonth(typed);
  // An unfinished month is only a problem once the user leaves the field.
  const error = entry?.error && !(entry.incomplete && focused) ? entry.error : null;
  return (
    <>
      <input
        className={`field-input${error ? ' is-invalid' : ''}`}
        aria-label={props.label}
        aria-invalid={error ? true : undefined}
        placeholder="MM/AAAA"
        value={entry?.text ?? props.value ?? ''}
        onFocus={() => setFocused(true)}
        onChange={(e) => {
          const next = readMonth(e.target.value);
          setTyped(next.valid ? null : next.text);
          if (next.valid) props.onChange(next.value);
        }}
        onBlur={() => setFocused(false)}
      />
      {error && <FieldMessage error={error} note={null} />}
    </>
  );
}

export function TextField(props: {
  value: string | null | undefined;
  onChange: (value: string | null) => void;
  placeholder?: string;
  maxLength?: number;
  label?: string;
  upper?: boolean;
  list?: string;
}) {
  return (
    <input
      className="field-input"
      aria-label={props.label}
      placeholder={props.placeholder}
      maxLength={props.maxLength}
      list={props.list}
      value={props.value ?? ''}
      onChange={(e) => {
        const text = props.upper ? e.target.value.toUpperCase() : e.target.value;
        props.onChange(text === '' ? null : text);
      }}
    />
  );
}
