import { Fragment, Suspense, lazy, useCallback, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { INDICATORS, indicatorView, type IndicatorDef } from './marketIndicators';
import { useMacroSnapshot } from './macroQuery';

// The dialog carries the chart library: loaded on the first click, not with the first screen.
const HistoryDialog = lazy(() => import('./history/HistoryDialog').then((m) => ({ default: m.HistoryDialog })));

interface Props {
  onOpenHistory?: (series: IndicatorDef['historySeries']) => void;
}

export function MarketStrip({ onOpenHistory }: Props) {
  const client = useQueryClient();
  const { data } = useMacroSnapshot(client);
  // Without a handler of its own the strip opens the history dialog itself.
  const [history, setHistory] = useState<IndicatorDef['historySeries'] | null>(null);
  const closeHistory = useCallback(() => setHistory(null), []);
  const openHistory = onOpenHistory ?? setHistory;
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
              onClick={() => openHistory(def.historySeries)}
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
      {history && (
        <Suspense fallback={null}>
          <HistoryDialog series={history} onClose={closeHistory} />
        </Suspense>
      )}
    </div>
  );
}
