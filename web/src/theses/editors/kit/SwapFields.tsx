import { MonthCountField, NumberField, TextField } from '../../../common/fields';
import type { Indexacao, JsonObject } from '../../engine/types';
import { Field, Segmented, Switch } from './controls';
import { formatCompactReais } from './formats';
import { IndexEditor } from './IndexEditor';
import { NEW_INDEXACAO } from './indexacao';

/** Where the swap fields sit: the land, a soft cost or a cost item of a warehouse or yard. */
export type SwapOwner = 'terreno' | 'soft' | 'item';

const TEXTS = {
  terreno: {
    equity: 'Permuta entra como equity (permutante vira sócio)',
    direta: 'Segue a TIR do negócio — sem índice (sócio ordinário, pega o upside).',
    travada: 'Retorno travado no índice abaixo (sócio preferencial, sem upside).',
    pctHint: 'do terreno',
  },
  soft: {
    equity: 'Entra como equity (permutante vira sócio)',
    direta: 'Segue a TIR do negócio — sem índice.',
    travada: 'Retorno travado no índice abaixo (preferencial).',
    pctHint: 'do soft cost',
  },
  item: {
    equity: 'Entra como equity (permutante vira sócio)',
    direta: 'Segue a TIR do negócio — sem índice.',
    travada: 'Retorno travado no índice abaixo (preferencial).',
    pctHint: 'do item',
  },
} as const;

/** The swap fields every owner stores under the same names. */
export interface SwapValues {
  permuta_pct?: number | null;
  permuta_equity?: boolean | null;
  permuta_remun_modo?: string | null;
  permuta_indexacao?: Indexacao | null;
  permuta_inicio_conforme?: boolean | null;
  permuta_inicio_mes?: number | null;
  permuta_empresa_id?: string | null;
  permuta_empresa_nome?: string | null;
}

const bool = (v: unknown): boolean | null => (typeof v === 'boolean' ? v : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/**
 * The swap block: share, equity or creditor, remuneration, index, start of the indexation and
 * the partner's company. `stored` is the owner as saved; `normalized` the engine's reading of
 * it (its defaults fill what is not stored). `onChange` gets only the fields that changed.
 */
export function SwapFields(props: {
  owner: SwapOwner;
  stored: JsonObject;
  normalized?: JsonObject | null;
  onChange: (patch: SwapValues) => void;
  /** Hide "% em permuta" (the land edits it in its grid). */
  hidePct?: boolean;
  /** "Permutante recebe ≈ R$ …" of a creditor swap, from the engine's `permutaTakeOut`. */
  received?: number | null;
  takeOutMes?: number | null;
  /** Names the fields ("<label> · % em permuta"). */
  label: string;
}) {
  const { stored, normalized, onChange, owner, label } = props;
  const texts = TEXTS[owner];
  const pick = (key: keyof SwapValues) => (stored[key] ?? normalized?.[key] ?? null) as unknown;
  const equity = bool(pick('permuta_equity')) ?? false;
  const stIndex = stored.permuta_indexacao as Indexacao | null | undefined;
  const indexacao = (stIndex === undefined ? normalized?.permuta_indexacao : stIndex) as Indexacao | null | undefined;
  const modo = (typeof stored.permuta_remun_modo === 'string' ? stored.permuta_remun_modo : normalized?.permuta_remun_modo) === 'travada' ? 'travada' : 'direta';
  const conforme = bool(pick('permuta_inicio_conforme')) ?? false;
  const showIndex = !equity || modo === 'travada';

  return (
    <div className="swap-fields">
      {!props.hidePct && (
        <Field label="% em permuta" hint={texts.pctHint}>
          <NumberField
            label={`${label} · % em permuta`}
            value={num(stored.permuta_pct)}
            placeholder={num(normalized?.permuta_pct)?.toLocaleString('pt-BR') ?? (owner === 'terreno' ? '0' : '100')}
            max={100}
            onChange={(v) => onChange({ permuta_pct: v })}
          />
        </Field>
      )}
      <Switch label={texts.equity} checked={equity} onChange={(on) => onChange({ permuta_equity: on })} />
      {equity && (
        <div className="swap-remun">
          <Segmented<'direta' | 'travada'>
            label={`${label} · Remuneração`}
            value={modo}
            options={[
              { value: 'direta', label: 'Direta' },
              { value: 'travada', label: 'Travada' },
            ]}
            onChange={(v) => onChange({ permuta_remun_modo: v })}
          />
          <p className="hint">{modo === 'travada' ? texts.travada : texts.direta}</p>
        </div>
      )}
      {showIndex && (
        <div className="swap-index">
          <Switch
            label={equity ? 'Retorno travado · indexação' : 'Indexação da permuta'}
            checked={!!indexacao}
            onChange={(on) => onChange({ permuta_indexacao: on ? NEW_INDEXACAO : null })}
          />
          {indexacao && (
            <IndexEditor label={`${label} · Indexação`} value={indexacao} onChange={(next) => onChange({ permuta_indexacao: next })} />
          )}
        </div>
      )}
      <Switch
        label="Início conforme desembolso"
        title="a indexação corre em cada parcela permutada a partir do mês do seu desembolso"
        checked={conforme}
        onChange={(on) => onChange({ permuta_inicio_conforme: on })}
      />
      {!conforme && (
        <Field label="Início indexação" hint="mês (d0)">
          <MonthCountField
            label={`${label} · Início indexação`}
            value={num(stored.permuta_inicio_mes)}
            placeholder={String(num(normalized?.permuta_inicio_mes) ?? 0)}
            onChange={(v) => onChange({ permuta_inicio_mes: v })}
          />
        </Field>
      )}
      {!equity && props.received !== undefined && props.received !== null && (
        <p className="swap-received">
          {`Permutante recebe ≈ R$ ${formatCompactReais(props.received)} `}
          {typeof props.takeOutMes === 'number' ? `corrigido até o take-out (mês ${props.takeOutMes})` : '(base + índice)'}
        </p>
      )}
      <Field label="Empresa do permutante" hint="Catálogo de empresas ainda não disponível: digite o nome.">
        <TextField
          label={`${label} · Empresa do permutante`}
          value={typeof stored.permuta_empresa_nome === 'string' ? stored.permuta_empresa_nome : null}
          placeholder="Empresa do permutante…"
          maxLength={120}
          onChange={(v) => onChange({ permuta_empresa_nome: v, permuta_empresa_id: null })}
        />
      </Field>
    </div>
  );
}
