import { useState } from 'react';
import { shownPtBrNumber, typeMonth, typePtBrNumber } from './numericTyping';

/** An area or money field typed in pt-BR; the record only ever sees the number. */
export function NumberField(props: {
  value: number | null | undefined;
  onChange: (value: number | null) => void;
  placeholder?: string;
  disabled?: boolean;
  minDecimals?: number;
  label?: string;
}) {
  const { value, onChange, placeholder, disabled, minDecimals = 2, label } = props;
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      className="field-input field-input--number"
      inputMode="decimal"
      aria-label={label}
      placeholder={placeholder}
      disabled={disabled}
      value={typed ?? shownPtBrNumber(value, minDecimals)}
      onFocus={() => setTyped(typeof value === 'number' ? typePtBrNumber(String(value).replace('.', ',')).text : '')}
      onChange={(e) => {
        const next = typePtBrNumber(e.target.value);
        setTyped(next.text);
        onChange(next.value);
      }}
      onBlur={() => setTyped(null)}
    />
  );
}

export function MonthField(props: { value: string | null | undefined; onChange: (value: string | null) => void; label?: string }) {
  return (
    <input
      className="field-input"
      aria-label={props.label}
      placeholder="MM/AAAA"
      value={props.value ?? ''}
      onChange={(e) => {
        const text = typeMonth(e.target.value);
        props.onChange(text || null);
      }}
    />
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
