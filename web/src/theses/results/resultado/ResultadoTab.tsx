import './resultado.css';
import { formatValue, moneyDot } from '../../../common/format';
import { PanelBoundary } from '../../../common/PanelBoundary';
import type { ScenarioSlot } from '../../editors/inputPanel';
import { NO_HOLDERS, NO_SOURCES, resultadoView, type Figure, type ResultadoView } from './resultado';

function FigureList({ title, figures }: { title: string; figures: Figure[] }) {
  return (
    <section className="res-section" aria-label={title}>
      <h3>{title}</h3>
      <dl className="res-list">
        {figures.map((f) => (
          <div key={f.key}>
            <dt>{f.label}</dt>
            <dd>{f.text}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

function Sources({ view }: { view: ResultadoView }) {
  return (
    <section className="res-section res-sources" aria-label="Estrutura de capital (fontes)">
      <h3>Estrutura de capital (fontes)</h3>
      {view.sources.length === 0 ? (
        <p className="res-empty">{NO_SOURCES}</p>
      ) : (
        <>
          <div className="res-bar" role="img" aria-label="Estrutura de capital">
            {view.sources.map((p) => (
              <span key={p.key} className={`res-bar-part res-c-${p.key}`} style={{ flexGrow: p.share }} title={`${p.label} ${formatValue(p.share)}%`} />
            ))}
          </div>
          <ul className="res-legend">
            {view.sources.map((p) => (
              <li key={p.key} data-part={p.key}>
                <i className={`res-swatch res-c-${p.key}`} />
                <span>{p.label}</span>
                <strong>{moneyDot(p.value)}</strong>
                <span className="res-share">{formatValue(p.share)}%</span>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

function Holders({ view }: { view: ResultadoView }) {
  return (
    <section className="res-section res-holders" aria-label="Participantes do equity · waterfall">
      <h3>Participantes do equity · waterfall</h3>
      {view.holders.length === 0 ? (
        <p className="res-empty">{NO_HOLDERS}</p>
      ) : (
        <table className="res-table">
          <thead>
            <tr>
              <th>Participante</th>
              <th>Capital</th>
              <th>% equity</th>
              <th>TIR a.a.</th>
              <th>MOIC</th>
            </tr>
          </thead>
          <tbody>
            {view.holders.map((h) => (
              <tr key={h.key}>
                <td>
                  {h.nome}
                  {h.permuta && <span className="res-tag">Permuta</span>}
                </td>
                <td>{h.capital}</td>
                <td>{h.ownership}</td>
                <td>{h.tir}</td>
                <td>{h.moic}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

/** "Resultado · <scenario>": the chosen scenario's headline figures, sources and holders. */
export function ResultadoTab({ slots, focus, onFocus }: { slots: ScenarioSlot[]; focus: number; onFocus: (index: number) => void }) {
  const slot = slots[focus] ?? slots[0];
  if (!slot) return null;
  const view = slot.result ? resultadoView(slot.result, slot.data) : null;
  return (
    <div className="res-tab">
      <header className="res-head">
        <h2>Resultado · {slot.nome}</h2>
        {slots.length > 1 && (
          <div className="res-chips" role="group" aria-label="Cenário">
            {slots.map((s, i) => (
              <button
                key={s.id}
                type="button"
                className={`scenario-chip scenario-chip-name chart-${s.cor}${s === slot ? ' is-focus' : ''}`}
                aria-pressed={s === slot}
                onClick={() => onFocus(i)}
              >
                <i className="scenario-dot" />
                {s.nome}
              </button>
            ))}
          </div>
        )}
      </header>
      {!view ? (
        <p className="res-empty">{slot.error ?? 'Calculando…'}</p>
      ) : (
        <>
          <dl className="res-cards">
            {view.cards.map((c) => (
              <div key={c.key} className="thesis-figure">
                <dt>{c.label}</dt>
                <dd data-figure={c.key}>{c.text}</dd>
              </div>
            ))}
          </dl>
          <PanelBoundary>
            <Sources view={view} />
          </PanelBoundary>
          <PanelBoundary>
            <Holders view={view} />
          </PanelBoundary>
          <div className="res-columns">
            <FigureList title="Projeto" figures={view.projeto} />
            <FigureList title="Dívida (CRI)" figures={view.divida} />
            <FigureList title="Saída · take-out" figures={view.saida} />
          </div>
        </>
      )}
    </div>
  );
}
