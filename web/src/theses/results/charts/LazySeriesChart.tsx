import { lazy, Suspense } from 'react';
import type { ChartSpec } from './types';

const SeriesChart = lazy(() => import('./SeriesChart'));

/** A results chart; the chart library loads on the first one shown. */
export function LazySeriesChart({ spec, height = 180 }: { spec: ChartSpec; height?: number }) {
  return (
    <Suspense fallback={<div className="chart-loading" style={{ height }} aria-hidden="true" />}>
      <SeriesChart spec={spec} height={height} />
    </Suspense>
  );
}
