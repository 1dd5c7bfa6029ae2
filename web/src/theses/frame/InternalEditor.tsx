import { useState } from 'react';
import type { JsonObject } from '../engine/types';
import { internalNote, setInternalNote, showAll, showNone, shownIds, toggleShown } from '../model/internal';
import type { ScenarioRef } from '../model/scenarios';

function NoteField({ value, onCommit }: { value: string; onCommit: (text: string) => void }) {
  // Remounted (by key) when the stored note changes elsewhere.
  const [draft, setDraft] = useState(value);
  return (
    <textarea
      rows={2}
      placeholder="Nota interna sobre este cenário (aparece só no Internal)…"
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => {
        if (draft !== value) onCommit(draft);
      }}
    />
  );
}

function ListHead(props: { label: string; shown: number; total: number; onAll: () => void; onNone: () => void }) {
  return (
    <header className="internal-head">
      <strong>
        {props.label} · {props.shown} de {props.total}
      </strong>
      <button type="button" className="btn-ghost" onClick={props.onAll}>
        Autorizar todos
      </button>
      <button type="button" className="btn-ghost" onClick={props.onNone}>
        Nenhum
      </button>
    </header>
  );
}

/** "Visibilidade no Internal": which scenarios and roadshow presentations the thesis shows
 *  there, and one internal note per scenario. */
export function InternalEditor(props: {
  thesis: JsonObject;
  scenarios: readonly ScenarioRef[];
  /** Roadshow presentations (id and name) of the property. */
  presentations: readonly { id: string; nome: string }[];
  write: (next: JsonObject) => void;
}) {
  const { thesis, scenarios, presentations, write } = props;
  const allScenarios = scenarios.map((s) => s.id);
  const shown = shownIds(thesis, 'internalCenarios', allScenarios);
  const allDecks = presentations.map((p) => p.id);
  const decks = shownIds(thesis, 'internalRoadshow', allDecks);
  return (
    <section className="thesis-internal">
      <h3>Visibilidade no Internal</h3>
      <ListHead
        label="Cenários"
        shown={shown.length}
        total={allScenarios.length}
        onAll={() => write(showAll(thesis, 'internalCenarios'))}
        onNone={() => write(showNone(thesis, 'internalCenarios'))}
      />
      {shown.length === 0 && <p className="orv-dialog-warning">Nenhum cenário autorizado — esta tese não vai aparecer no Internal.</p>}
      <div className="internal-cards">
        {scenarios.map((s) => {
          const visible = shown.includes(s.id);
          return (
            <div key={s.id} className={`internal-card chart-${s.cor}${visible ? '' : ' is-hidden'}`}>
              <button
                type="button"
                className="internal-toggle"
                aria-pressed={visible}
                onClick={() => write(toggleShown(thesis, 'internalCenarios', allScenarios, s.id))}
              >
                <i className="scenario-dot" />
                <strong>{s.nome}</strong>
                <span>{visible ? 'Visível' : 'Oculto'}</span>
              </button>
              <NoteField key={internalNote(thesis, s.id)} value={internalNote(thesis, s.id)} onCommit={(text) => write(setInternalNote(thesis, s.id, text))} />
            </div>
          );
        })}
      </div>
      <ListHead
        label="Roadshow"
        shown={decks.length}
        total={allDecks.length}
        onAll={() => write(showAll(thesis, 'internalRoadshow'))}
        onNone={() => write(showNone(thesis, 'internalRoadshow'))}
      />
      <p className="thesis-muted">Quais apresentações de roadshow aparecem na sub-aba Roadshow do imóvel no Internal.</p>
      {Array.isArray(thesis.internalRoadshow) && decks.length === 0 && (
        <p className="orv-dialog-warning">Nenhum modelo autorizado — a sub-aba Roadshow não aparece no Internal.</p>
      )}
      <div className="internal-cards">
        {presentations.map((p) => {
          const visible = decks.includes(p.id);
          return (
            <div key={p.id} className={`internal-card${visible ? '' : ' is-hidden'}`}>
              <button
                type="button"
                className="internal-toggle"
                aria-pressed={visible}
                onClick={() => write(toggleShown(thesis, 'internalRoadshow', allDecks, p.id))}
              >
                <strong>{p.nome}</strong>
                <span>{visible ? 'Visível' : 'Oculto'}</span>
              </button>
            </div>
          );
        })}
      </div>
    </section>
  );
}
