// A tab that opens without a cached result starts its analysis itself (never inside
// `AnalysesReadOnly`); a result that arrives after the tab closed is dropped.

import { useContext, useEffect, useRef } from 'react';
import { useStore } from '../../common/store';
import { cacheTime, propertyPoint, detalhamento, type Write } from '../cache';
import { analysisStatusStore } from '../statusStore';
import { AnalysesReadOnly } from './readOnly';

export type Run = (record: Record<string, unknown>, write: Write, forced?: boolean) => Promise<void>;

export function useTabRun(key: string, record: Record<string, unknown>, write: Write, run: Run, hasResult: boolean, onlyWhenIdle: boolean) {
  const readOnly = useContext(AnalysesReadOnly);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const running = useStore(analysisStatusStore, (s) => s.running.has(key));
  const geometry = detalhamento(record).geojson;
  const point = propertyPoint(record);
  const time = cacheTime(record, key);
  const latest = useRef({ record, write, run });
  useEffect(() => {
    latest.current = { record, write, run };
  });
  useEffect(() => {
    if (readOnly || hasResult || (onlyWhenIdle && running)) return;
    const { record: r, write: w, run: go } = latest.current;
    void go(r, (path, value) => {
      if (mounted.current) w(path, value);
    });
    // Checked again when the geometry, the point or the cache time changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [geometry, point?.lat, point?.lon, time, hasResult, readOnly]);
}

export function useStatus(key: string) {
  const running = useStore(analysisStatusStore, (s) => s.running.has(key));
  const message = useStore(analysisStatusStore, (s) => s.message[key] ?? null);
  const error = useStore(analysisStatusStore, (s) => s.errors[key] ?? null);
  return { running, message, error };
}

/** A selected list row scrolls into view, so a click on the map shows its row. */
export function useSelectedInView<T extends HTMLElement>(selected: boolean) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (selected) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);
  return ref;
}
