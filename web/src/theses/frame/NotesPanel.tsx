import { useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useStore } from '../../common/store';
import { sessionStore } from '../../session/store/sessionStore';
import type { JsonObject } from '../engine/types';
import { addNote, deleteNote, noteParts, notesOf, type Mention } from '../model/notes';

/** The "@" query before the caret, when the caret is inside a mention being typed. */
function mentionQuery(text: string, caret: number): { at: number; query: string } | null {
  for (let i = caret - 1; i >= 0; i -= 1) {
    const ch = text[i];
    if (ch === '\n') return null;
    if (ch === '@') {
      const before = i === 0 ? ' ' : text[i - 1];
      return before === ' ' || before === '\t' || before === '\n' ? { at: i, query: text.slice(i + 1, caret) } : null;
    }
  }
  return null;
}

const timeText = (iso: string) => {
  const t = new Date(iso);
  return Number.isNaN(t.getTime()) ? '' : t.toLocaleString('pt-BR', { dateStyle: 'short', timeStyle: 'short' });
};

/** "Notas da tese": the thread and its composer; person mentions are stored with the note.
 *  The notice to the mentioned person waits for the activity feed. */
export function NotesPanel({ thesis, write }: { thesis: JsonObject; write: (next: JsonObject) => void }) {
  const user = useStore(sessionStore, (s) => s.user);
  const users = useStore(sessionStore, (s) => s.users);
  const [text, setText] = useState('');
  const [pending, setPending] = useState<Mention[]>([]);
  const [mention, setMention] = useState<{ at: number; query: string } | null>(null);
  const [highlight, setHighlight] = useState(0);
  const box = useRef<HTMLTextAreaElement>(null);
  const notes = notesOf(thesis);

  const suggestions = useMemo(() => {
    if (!mention) return [];
    const q = mention.query.trim().toLowerCase();
    return users.filter((u) => u.nome.toLowerCase().includes(q)).slice(0, 8);
  }, [mention, users]);

  const track = (value: string, caret: number) => {
    setText(value);
    setMention(mentionQuery(value, caret));
    setHighlight(0);
  };

  const choose = (index: number) => {
    const person = suggestions[index] ?? suggestions[0];
    if (!person || !mention) return;
    const caret = box.current?.selectionStart ?? text.length;
    const inserted = `@${person.nome} `;
    const next = text.slice(0, mention.at) + inserted + text.slice(caret);
    setText(next);
    setPending((list) => [...list.filter((m) => m.label !== person.nome), { kind: 'pessoa', label: person.nome, userId: person.id }]);
    setMention(null);
    const at = mention.at + inserted.length;
    requestAnimationFrame(() => {
      box.current?.focus();
      box.current?.setSelectionRange(at, at);
    });
  };

  const send = () => {
    const next = addNote(thesis, text, user ? { id: user.id, nome: user.nome } : null, pending);
    if (!next) return;
    write(next);
    setText('');
    setPending([]);
    setMention(null);
  };

  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (mention && suggestions.length > 0) {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        const step = e.key === 'ArrowDown' ? 1 : -1;
        setHighlight((h) => (h + step + suggestions.length) % suggestions.length);
        return;
      }
      if (e.key === 'Enter' || e.key === 'Tab') {
        e.preventDefault();
        choose(highlight);
        return;
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        setMention(null);
        return;
      }
    }
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      send();
    }
  };

  return (
    <section className="thesis-notes">
      <h3>Notas da tese</h3>
      {notes.length === 0 ? (
        <p className="thesis-muted">Sem notas</p>
      ) : (
        <ol className="thesis-note-list">
          {notes.map((n) => (
            <li key={n.id} className={`thesis-note${user && n.author_id === user.id ? ' is-own' : ''}`}>
              <header>
                <strong>{n.author_nome ?? 'Alguém'}</strong>
                <time dateTime={n.created_at}>{timeText(n.created_at)}</time>
                <button type="button" className="icon-btn" title="Excluir nota" aria-label="Excluir nota" onClick={() => write(deleteNote(thesis, n.id))}>
                  ×
                </button>
              </header>
              <p>
                {noteParts(n.text, n.mentions).map((part, i) =>
                  'mention' in part ? (
                    <span key={i} className="mention" data-user-id={part.mention.userId}>
                      @{part.mention.label}
                    </span>
                  ) : (
                    <span key={i}>{part.text}</span>
                  ),
                )}
              </p>
            </li>
          ))}
        </ol>
      )}
      <div className="thesis-composer">
        {mention && suggestions.length > 0 && (
          <ul className="mention-list" role="listbox" aria-label="Marcar">
            <li className="mention-head">Marcar</li>
            {suggestions.map((u, i) => (
              <li
                key={u.id}
                role="option"
                aria-selected={i === highlight}
                className={i === highlight ? 'is-active' : ''}
                onMouseEnter={() => setHighlight(i)}
                onMouseDown={(e) => {
                  e.preventDefault();
                  choose(i);
                }}
              >
                {u.nome} <small>pessoa</small>
              </li>
            ))}
          </ul>
        )}
        <textarea
          ref={box}
          rows={2}
          placeholder="Nota…  (@ marca alguém)"
          value={text}
          onChange={(e) => track(e.target.value, e.target.selectionStart)}
          onClick={(e) => setMention(mentionQuery(text, e.currentTarget.selectionStart))}
          onKeyDown={onKey}
        />
        <button type="button" className="btn-primary" disabled={text.trim() === ''} onClick={send}>
          Enviar
        </button>
      </div>
    </section>
  );
}
