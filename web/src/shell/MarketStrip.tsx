import { Fragment } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { INDICATORS, indicatorView, type IndicatorDef } from './marketIndicators';
import { useMacroSnapshot } from './macroQuery';

interface Props {
  onOpenHistory?: (series: IndicatorDef['historySeries']) => void;
}

export function MarketStrip({ onOpenHistory }: Props) {
  const client = useQueryClient();
  const { data } = useMacroSnapshot(client);
  return (
    <div className="market-strip" aria-label="Indicadores de mercado">
      {INDICATORS.map((def) => {
        const view = indicatorView(def, data);
        return (
          <Fragment key={def.key}>
            {def.separatorBefore && <span className="market-sep" aria-hidden="true" />}
            <button
              type="button"
              className={`market-item${def.key === 'ntn_b' ? ' market-item--accent' : ''}`}
              title={view.tooltip}
              data-indicator={def.key}
              onClick={() => onOpenHistory?.(def.historySeries)}
            >
              <span className="market-label">{view.label}</span>
              <span className="market-value">{view.valueText}</span>
              {view.mark && (
                <span className={`market-mark market-mark--${view.trend}`}>{view.mark}</span>
              )}
            </button>
          </Fragment>
        );
      })}
    </div>
  );
}
