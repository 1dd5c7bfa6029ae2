import { NumberField } from '../../../common/fields';
import type { Indexacao, MacroSnapshot } from '../../engine/types';
import { useEngineAnswer, useEngineAnswers } from './engineAnswers';
import {
  INDEX_MODES,
  INDEXERS,
  completeIndexacao,
  currentRateSpec,
  effectiveLine,
  indexerLabel,
  ratePct,
  withIndexer,
  withMode,
} from './indexacao';
import { useMacroSnapshot } from './macro';

const PCT_MAX = 1000;

/**
 * Indexer, mode and spread of one `Indexacao`, with the effective rate the engine resolves.
 * `label` names the fields for assistive technology ("<label> · Spread").
 */
export function IndexEditor(props: {
  value: Indexacao | null | undefined;
  onChange: (next: Indexacao) => void;
  label: string;
  /** The snapshot to resolve against; the shared one when absent. */
  macro?: MacroSnapshot | null;
  disabled?: boolean;
}) {
  const shared = useMacroSnapshot();
  const macro = props.macro === undefined ? shared : props.macro;
  const spec = completeIndexacao(props.value);
  const answers = useEngineAnswers();
  const current = useEngineAnswer('index-rate', { spec: currentRateSpec(spec.indexer), macro });
  const effective = useEngineAnswer('index-rate', { spec, macro });
  const { onChange, label } = props;

  const currentOf = async (indexer: string): Promise<number | null> => {
    try {
      return (await answers.call('index-rate', { spec: currentRateSpec(indexer), macro })).annual;
    } catch {
      return null;
    }
  };

  const known = INDEXERS.some((row) => row.key === spec.indexer);
  return (
    <div className="idx-editor">
      <div className="idx-row">
        <select
          className="field-input idx-indexer"
          aria-label={`${label} · Indexador`}
          value={spec.indexer}
          disabled={props.disabled}
          onChange={(e) => {
            const indexer = e.target.value;
            if (spec.mode === 'travado') void currentOf(indexer).then((rate) => onChange(withIndexer(spec, indexer, rate)));
            else onChange(withIndexer(spec, indexer, null));
          }}
        >
          {!known && <option value={spec.indexer}>{indexerLabel(spec.indexer)}</option>}
          {INDEXERS.map((row) => (
            <option key={row.key} value={row.key}>
              {row.label}
            </option>
          ))}
        </select>
        <div className="seg" role="group" aria-label={`${label} · Modo`}>
          {INDEX_MODES.map((m) => (
            <button
              key={m.key}
              type="button"
              className={`seg-btn${spec.mode === m.key ? ' is-on' : ''}`}
              aria-pressed={spec.mode === m.key}
              title={m.title}
              disabled={props.disabled}
              onClick={() => {
                if (m.key === spec.mode) return;
                if (m.key === 'travado') void currentOf(spec.indexer).then((rate) => onChange(withMode(spec, 'travado', rate)));
                else onChange(withMode(spec, m.key, null));
              }}
            >
              {m.button}
            </button>
          ))}
        </div>
        {spec.mode === 'manual' ? (
          <span className="idx-base">
            <NumberField
              label={`${label} · Taxa manual`}
              value={spec.manual_rate}
              max={PCT_MAX}
              placeholder="% a.a."
              disabled={props.disabled}
              onChange={(v) => onChange({ ...spec, manual_rate: v })}
            />
          </span>
        ) : (
          <span className="idx-base idx-figure" title={spec.mode === 'travado' ? 'valor travado' : 'valor atual'}>
            {ratePct(spec.mode === 'travado' ? spec.locked_rate : current.value?.annual)}
          </span>
        )}
        <span className="idx-plus">+</span>
        <span className="idx-spread">
          <NumberField
            label={`${label} · Spread`}
            value={spec.spread}
            max={PCT_MAX}
            placeholder="spread %"
            disabled={props.disabled}
            onChange={(v) => onChange({ ...spec, spread: v })}
          />
        </span>
      </div>
      <div className="idx-effective" aria-live="polite">
        {effectiveLine(spec, effective.value?.annual ?? null)}
      </div>
    </div>
  );
}
