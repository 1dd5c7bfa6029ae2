// The notes thread of a thesis (`notas`).
import { uuidV4 } from '../../common/ids';
import type { JsonObject } from '../engine/types';
import { isObject } from './theses';

export interface Mention {
  kind: 'pessoa';
  label: string;
  userId: string;
}

export interface TeseNota {
  id: string;
  text: string;
  created_at: string;
  author_id: string | null;
  author_nome: string | null;
  mentions?: Mention[];
}

export function notesOf(thesis: JsonObject): TeseNota[] {
  const list = thesis.notas;
  return Array.isArray(list)
    ? list.filter((n): n is TeseNota => isObject(n) && typeof n.id === 'string' && typeof n.text === 'string')
    : [];
}

/** Appends a note; null when the text is blank. Only mentions still present in the text stay. */
export function addNote(
  thesis: JsonObject,
  text: string,
  author: { id: string; nome: string } | null,
  mentions: readonly Mention[],
  now: Date = new Date(),
  id: string = uuidV4(),
): JsonObject | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const kept = mentions.filter((m, i) => trimmed.includes(`@${m.label}`) && mentions.findIndex((o) => o.label === m.label) === i);
  const note: TeseNota = {
    id,
    text: trimmed,
    created_at: now.toISOString(),
    author_id: author?.id ?? null,
    author_nome: author?.nome ?? null,
    ...(kept.length > 0 ? { mentions: kept } : {}),
  };
  const list = Array.isArray(thesis.notas) ? thesis.notas : [];
  return { ...thesis, notas: [...list, note] };
}

/** Removes the chosen note only. */
export function deleteNote(thesis: JsonObject, id: string): JsonObject {
  const list = Array.isArray(thesis.notas) ? thesis.notas : [];
  return { ...thesis, notas: list.filter((n) => !(isObject(n) && n.id === id)) };
}

export type NotePart = { text: string } | { mention: Mention };

/** The text cut into plain runs and "@label" mentions, longest label first; drawn as elements. */
export function noteParts(text: string, mentions: readonly Mention[] = []): NotePart[] {
  const labels = [...mentions].sort((a, b) => b.label.length - a.label.length);
  const parts: NotePart[] = [];
  let plain = '';
  let at = 0;
  while (at < text.length) {
    const found = text[at] === '@' ? labels.find((m) => text.startsWith(`@${m.label}`, at)) : undefined;
    if (found) {
      if (plain) parts.push({ text: plain });
      plain = '';
      parts.push({ mention: found });
      at += found.label.length + 1;
    } else {
      plain += text[at];
      at += 1;
    }
  }
  if (plain) parts.push({ text: plain });
  return parts;
}
