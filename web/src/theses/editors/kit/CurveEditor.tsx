import { NumberField } from '../../../common/fields';
import { NUMBER_LIMITS } from '../../../common/numericTyping';
import { useEngineAnswers } from './engineAnswers';
import { asCurva, clearCurve, curveFilled, curveMonth, curveSums, distributeEqually, isPctCurve, setCurveMonth, withDefaultCurve, type Curva } from './curve';
import { money } from './formats';

export const DEFAULT_CURVE_TITLE =
  'Curva-S de referência (16 meses) adaptada ao prazo da obra pela curva acumulada — formato S, soma 100%';

/**
 * A month-by-month disbursement: month 0 (the closing) and the `months` of the owner's window.
 * The values are percentages of `total`, or R$ when the stored curve says so.
 */
export function CurveEditor(props: {
  curva: unknown;
  /** The owner's term in months: how many months the editor lists. */
  months: number;
  /** The owner's total in R$, for the sums and for amount curves. */
  total: number | null;
  onChange: (next: Curva) => void;
  /** Names the fields ("<label> · Mês 3"). */
  label: string;
  title?: string;
  /** "Curva default" (the S-curve); warehouses and yards only. */
  showDefault?: boolean;
  /** Shown instead of the months when the term is 0. */
  noTermText?: string;
  /** The linear-or-custom note under the sums. */
  showStatus?: boolean;
}) {
  const { months: n, total, onChange, label } = props;
  const curva = asCurva(props.curva);
  const answers = useEngineAnswers();
  const pct = isPctCurve(curva);
  const sums = curveSums(curva, n, total);

  if (n <= 0) {
    return (
      <div className="curve-editor">
        {props.title && <div className="sub-title">{props.title}</div>}
        <p className="hint">{props.noTermText ?? 'Defina o prazo da obra acima para distribuir o desembolso mês a mês.'}</p>
      </div>
    );
  }

  const applyDefault = async () => {
    try {
      const { curve } = await answers.call('s-curve', { n });
      onChange(withDefaultCurve(curva, curve, total));
    } catch {
      // The engine refuses only a term that is not a whole number; the buttons need one anyway.
    }
  };

  return (
    <div className="curve-editor">
      <div className="curve-head">
        {props.title && <div className="sub-title">{props.title}</div>}
        <div className="curve-actions">
          {props.showDefault !== false && (
            <button type="button" className="btn-small" title={DEFAULT_CURVE_TITLE} onClick={() => void applyDefault()}>
              Curva default
            </button>
          )}
          <button type="button" className="btn-small" onClick={() => onChange(distributeEqually(curva, n, total))}>
            Distribuir igual
          </button>
          <button type="button" className="btn-small" onClick={() => onChange(clearCurve(curva, n))}>
            Limpar
          </button>
        </div>
      </div>
      <p className="hint">Mês 0 = fechamento (d0), pago junto com o terreno. Meses 1+ contam a partir do início da obra.</p>
      <div className="curve-months">
        {Array.from({ length: n + 1 }, (_, k) => (
          <label key={k} className="curve-month">
            <span>{k === 0 ? 'Mês 0' : `Mês ${k}`}</span>
            <NumberField
              label={`${label} · Mês ${k}`}
              value={curveMonth(curva, k)}
              max={pct ? 100 : NUMBER_LIMITS.money}
              placeholder={pct ? '%' : 'R$'}
              onChange={(v) => onChange(setCurveMonth(curva, k, v))}
            />
          </label>
        ))}
      </div>
      <div className="curve-sum">
        {`Σ ${sums.pct === null ? '—' : money(sums.pct)}% (ideal 100%)`}
        {typeof total === 'number' && total > 0 && ` · R$ ${money(sums.reais)} / R$ ${money(total)}`}
      </div>
      {props.showStatus !== false && (
        <p className="hint">
          {curveFilled(curva)
            ? 'Curva customizada.'
            : `Usando distribuição linear em ${n} ${n === 1 ? 'mês' : 'meses'} (custo ÷ prazo) — preencha pra customizar.`}{' '}
          Vale para o cenário selecionado acima.
        </p>
      )}
    </div>
  );
}
