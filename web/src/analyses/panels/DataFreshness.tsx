// "Dados — última atualização": when each analysis last ran, its progress or failure, and the
// buttons that force a refresh.

import { cacheTime, detalhamento, type Write } from '../cache';
import { analyses, refreshTopography } from '../runAnalyses';
import { stamp } from './format';
import { useStatus } from './useTabRun';

type Rec = Record<string, unknown>;

const ROWS: { label: string; key: string | null; refresh: ((r: Rec, w: Write) => unknown) | null }[] = [
  { label: 'Mapa', key: null, refresh: null },
  { label: 'Topografia 3D', key: 'topografia', refresh: refreshTopography },
  { label: 'Perfil', key: 'topografia', refresh: null },
  { label: 'Hidrografia', key: 'hidrografia', refresh: (r, w) => analyses.runHydrography(r, w, true) },
  { label: 'Ambiental', key: 'ambiental', refresh: (r, w) => analyses.runEnvironmental(r, w, true) },
  { label: 'Acessos', key: 'acessos', refresh: (r, w) => analyses.runAccesses(r, w, true) },
  { label: 'Vizinhança', key: 'vizinhanca', refresh: (r, w) => analyses.runLandUse(r, w, true) },
  { label: 'Análise', key: 'analise', refresh: (r, w) => analyses.runLocationFacts(r, w, true) },
];

function Row({ label, statusKey, time, onRefresh }: { label: string; statusKey: string | null; time: string | null; onRefresh: (() => void) | null }) {
  const { running, message, error } = useStatus(statusKey ?? '');
  const busy = statusKey !== null && running;
  const failed = statusKey !== null && !running && error !== null;
  return (
    <li className="fresh-row" data-row={label}>
      <span className="fresh-label">{label}</span>
      <span className={`fresh-time${failed ? ' is-failed' : ''}`}>
        {busy ? (message ?? 'calculando…') : failed ? (
          <>
            falhou{' '}
            <span className="fresh-error" title={error ?? ''} aria-label={`Erro: ${error}`} role="img">
              !
            </span>
          </>
        ) : (
          stamp(time)
        )}
      </span>
      {onRefresh && (
        <button
          type="button"
          className={`icon-btn fresh-refresh${busy ? ' is-spinning' : ''}`}
          title={busy ? 'Atualizar (em andamento…)' : failed ? 'Tentar novamente' : 'Atualizar'}
          aria-label={`${busy ? 'Atualizar (em andamento…)' : failed ? 'Tentar novamente' : 'Atualizar'} ${label}`}
          disabled={busy}
          onClick={onRefresh}
        >
          ↻
        </button>
      )}
    </li>
  );
}

export function DataFreshness({ record, write }: { record: Rec; write: Write }) {
  const uploaded = detalhamento(record).uploaded_at;
  return (
    <section className="fresh" aria-label="Dados — última atualização">
      <h3 className="panel-section">Dados — última atualização</h3>
      <ul>
        {ROWS.map((r) => (
          <Row
            key={r.label}
            label={r.label}
            statusKey={r.key}
            time={r.key === null ? (typeof uploaded === 'string' ? uploaded : null) : cacheTime(record, r.key)}
            onRefresh={r.refresh ? () => void r.refresh?.(record, write) : null}
          />
        ))}
      </ul>
    </section>
  );
}
