// The three reserve rows of a CRI — DSRA, extra instalments and the mismatch carry — with who
// funds each, when it is called and what it earns while parked. The thesis CRI tab and the
// portfolio's single CRI edit the same fields, so they share these rows.
import '../panels.css';
import type { Indexacao, JsonObject } from '../../engine/types';
import { bool, num, str } from '../groupPatch';
import { Field, IndexEditor, MonthCountField, NEW_INDEXACAO, NumberField, Segmented, Switch } from '../kit';

type Origin = 'cri' | 'equity' | 'hibrido';
type Call = 'diluida' | 'inicio' | 'fim';

const ORIGINS = [
  { value: 'cri', label: 'CRI' },
  { value: 'equity', label: 'Equity' },
  { value: 'hibrido', label: 'Híbrido' },
] as const;

const CALLS = [
  { value: 'diluida', label: 'diluída' },
  { value: 'inicio', label: '1ª tranche' },
  { value: 'fim', label: 'última' },
] as const;

/** The CRI fields the rows read and write. */
export interface ReserveFields {
  /** The stored value of a field (undefined when never set). */
  stored(key: string): unknown;
  /** The engine's reading of a field (its default), when known. */
  normalized(key: string): unknown;
  write(change: JsonObject): void;
}

/** The stored keys of one reserve row. */
interface ReserveKeys {
  origem: string;
  pct: string;
  dist: string;
  indexacao?: string;
}

const effective = (fields: ReserveFields, key: string) => fields.stored(key) ?? fields.normalized(key);

function ReserveOptions({ fields, keys, carry, label }: { fields: ReserveFields; keys: ReserveKeys; carry?: boolean; label: string }) {
  const origem = (str(effective(fields, keys.origem)) ?? 'cri') as Origin;
  const dist = (str(effective(fields, keys.dist)) ?? 'diluida') as Call;
  // A stored null means "does not earn"; only an unset field takes the engine's reading.
  const storedIndex = keys.indexacao ? fields.stored(keys.indexacao) : undefined;
  const indexacao = keys.indexacao ? ((storedIndex === undefined ? fields.normalized(keys.indexacao) : storedIndex) as Indexacao | null | undefined) : null;
  const { write } = fields;
  return (
    <div className="tp-reserve-opts">
      <span className="hint">de:</span>
      <Segmented<Origin> label={`${label} · de`} value={origem} options={ORIGINS} onChange={(v) => write({ [keys.origem]: v })} />
      {origem === 'hibrido' && (
        <span className="tp-pct">
          <NumberField
            label={`${label} · % CRI`}
            value={num(fields.stored(keys.pct))}
            decimals={4}
            max={100}
            placeholder="50"
            onChange={(v) => write({ [keys.pct]: v })}
          />
          <span className="hint">% CRI</span>
        </span>
      )}
      {carry && origem === 'equity' ? (
        <span className="hint">na necessidade (meses do buraco, pós-obra)</span>
      ) : (
        <>
          <span className="hint">chamada:</span>
          <Segmented<Call> label={`${label} · chamada`} value={dist} options={CALLS} onChange={(v) => write({ [keys.dist]: v })} />
          {carry && origem === 'hibrido' && <span className="hint">· só a parte CRI (o equity é na necessidade)</span>}
        </>
      )}
      {keys.indexacao && (
        <div className="tp-reserve-index">
          <Switch
            label="rende parada (indexação) → rendimento volta pro equity:"
            checked={!!indexacao}
            onChange={(on) => write({ [keys.indexacao as string]: on ? NEW_INDEXACAO : null })}
          />
          {indexacao && <IndexEditor label={`${label} · rende parada`} value={indexacao} onChange={(next) => write({ [keys.indexacao as string]: next })} />}
        </div>
      )}
    </div>
  );
}

/** DSRA, extra instalments and mismatch carry, each with its amount as the engine computed it. */
export function ReserveRows(props: {
  /** Prefix of the controls' accessible names ("CRI · CB", "CRI único"). */
  label: string;
  fields: ReserveFields;
  amounts: { dsra: string; pmts: string; carry: string };
}) {
  const { label, fields, amounts } = props;
  const dsra = num(effective(fields, 'dsra_juros_meses')) ?? 0;
  const pmts = num(effective(fields, 'pmts_extras_n')) ?? 0;
  const carrego = bool(effective(fields, 'carrego_desc'));
  return (
    <>
      <div className="tp-reserve">
        <div className="tp-reserve-head">
          <span className="tp-reserve-name">1 · DSRA — reserva de juros (garantia parada)</span>
          <span className="tp-amount">{amounts.dsra}</span>
        </div>
        <p className="hint">N meses de juros reservados — fica de garantia (o equity paga o juros)</p>
        <Field label="meses">
          <MonthCountField label={`${label} · DSRA meses`} value={num(fields.stored('dsra_juros_meses'))} onChange={(v) => fields.write({ dsra_juros_meses: v })} />
        </Field>
        {dsra > 0 && (
          <ReserveOptions
            fields={fields}
            label={`${label} · DSRA`}
            keys={{ origem: 'dsra_juros_origem', pct: 'dsra_juros_cri_pct', dist: 'dsra_juros_dist', indexacao: 'dsra_juros_indexacao' }}
          />
        )}
      </div>

      <div className="tp-reserve">
        <div className="tp-reserve-head">
          <span className="tp-reserve-name">2 · PMTs extras (garantia parada)</span>
          <span className="tp-amount">{amounts.pmts}</span>
        </div>
        <p className="hint">N parcelas SAC cheias — garantia parada (o equity paga as parcelas)</p>
        <Field label="PMTs">
          <MonthCountField label={`${label} · PMTs extras`} value={num(fields.stored('pmts_extras_n'))} onChange={(v) => fields.write({ pmts_extras_n: v })} />
        </Field>
        {pmts > 0 && (
          <ReserveOptions
            fields={fields}
            label={`${label} · PMTs`}
            keys={{ origem: 'pmts_extras_origem', pct: 'pmts_extras_cri_pct', dist: 'pmts_extras_dist', indexacao: 'pmts_extras_indexacao' }}
          />
        )}
      </div>

      <div className="tp-reserve">
        <div className="tp-reserve-head">
          <span className="tp-reserve-name">3 · Carrego do descasamento (equity cobre)</span>
          <span className="tp-amount">{`${amounts.carry}${carrego ? '' : ' · ativar'}`}</span>
        </div>
        <p className="hint">serviço − NOI do fim da obra ao break-even — coberto pelo equity (auto)</p>
        <button
          type="button"
          className={`btn-small${carrego ? ' is-on' : ''}`}
          aria-pressed={carrego}
          aria-label={`${label} · carrego do descasamento`}
          onClick={() => fields.write({ carrego_desc: !carrego })}
        >
          {carrego ? 'Ativo ✓' : 'Ativar'}
        </button>
        {carrego && (
          <ReserveOptions fields={fields} label={`${label} · descasamento`} carry keys={{ origem: 'carrego_desc_origem', pct: 'carrego_desc_cri_pct', dist: 'carrego_desc_dist' }} />
        )}
      </div>
    </>
  );
}
