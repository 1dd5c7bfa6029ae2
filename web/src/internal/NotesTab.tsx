import type { JsonObject } from '../theses/engine/types';
import { internalNote } from '../theses/model/internal';
import type { ScenarioRef } from '../theses/model/scenarios';
import { internalColor } from './model/propertyView';

/** "Notas": the internal note of each visible scenario, written in the thesis editor. */
export function NotesTab({ thesis, visible }: { thesis: JsonObject; visible: readonly ScenarioRef[] }) {
  const notes = visible.map((s, k) => ({ s, k, text: internalNote(thesis, s.id) })).filter((n) => n.text.trim() !== '');
  return (
    <section className="int-notes">
      <h3>Notas internas</h3>
      <p className="int-muted">Comentário interno por cenário — escrito em Teses → Internal. Visível só aqui.</p>
      {notes.length === 0 ? (
        <p className="int-muted">Nenhuma nota registrada para os cenários autorizados.</p>
      ) : (
        notes.map(({ s, k, text }) => (
          <article key={s.id} className="int-note" style={{ '--chip': internalColor(k) } as React.CSSProperties}>
            <h4>
              <i aria-hidden="true" />
              {s.nome}
            </h4>
            <p>{text}</p>
          </article>
        ))
      )}
    </section>
  );
}
