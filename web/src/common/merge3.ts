// Field-by-field merge of two edits of one JSON document against the version both started
// from. Plain objects merge key by key; lists whose items all carry a distinct `id` merge item
// by item (two people editing two theses of one property keep both); any other value is one
// field. Where both sides changed the same field differently, `mine` wins and the path is
// reported, so the caller can say so (the other value stays in the server's history).

export interface MergeResult<T> {
  merged: T;
  /** Dotted paths where both sides changed the same field to different values. */
  conflicts: string[];
}

type Plain = Record<string, unknown>;

const isPlain = (value: unknown): value is Plain =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== typeof b || a === null || b === null || typeof a !== 'object') return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    return a.every((item, i) => sameJson(item, b[i]));
  }
  if (Array.isArray(b)) return false;
  const ka = Object.keys(a as Plain).filter((k) => (a as Plain)[k] !== undefined);
  const kb = Object.keys(b as Plain).filter((k) => (b as Plain)[k] !== undefined);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => sameJson((a as Plain)[k], (b as Plain)[k]));
}

type ItemId = string | number;

/** The items' ids when every item is an object with a distinct string or number `id`. */
function idsOf(list: unknown): ItemId[] | null {
  if (!Array.isArray(list)) return null;
  const ids: ItemId[] = [];
  for (const item of list) {
    const id = isPlain(item) ? item.id : undefined;
    if ((typeof id !== 'string' && typeof id !== 'number') || ids.includes(id)) return null;
    ids.push(id);
  }
  return ids;
}

const join = (path: string, key: ItemId) => (path ? `${path}.${key}` : String(key));

function mergeValue(base: unknown, mine: unknown, theirs: unknown, path: string, conflicts: string[]): unknown {
  if (sameJson(mine, theirs)) return mine;
  if (sameJson(mine, base)) return theirs;
  if (sameJson(theirs, base)) return mine;
  // Without a usable base (both sides created the container), only same-key edits conflict.
  if (isPlain(mine) && isPlain(theirs)) {
    return mergeObjects(isPlain(base) ? base : {}, mine, theirs, path, conflicts);
  }
  if (idsOf(mine) && idsOf(theirs)) {
    const baseList = idsOf(base) ? (base as Plain[]) : [];
    return mergeLists(baseList, mine as Plain[], theirs as Plain[], path, conflicts);
  }
  conflicts.push(path);
  return mine;
}

function mergeObjects(base: Plain, mine: Plain, theirs: Plain, path: string, conflicts: string[]): Plain {
  const out: Plain = {};
  const keys = [...new Set([...Object.keys(mine), ...Object.keys(theirs), ...Object.keys(base)])];
  for (const key of keys) {
    const value = mergeValue(base[key], mine[key], theirs[key], join(path, key), conflicts);
    if (value !== undefined) out[key] = value;
  }
  return out;
}

function mergeLists(base: Plain[], mine: Plain[], theirs: Plain[], path: string, conflicts: string[]): Plain[] {
  const byId = (list: Plain[]) => new Map(list.map((item) => [item.id as ItemId, item]));
  const baseById = byId(base);
  const mineById = byId(mine);
  const theirsById = byId(theirs);
  // My order first, then what only the colleague added, in their order.
  const order = [...mineById.keys(), ...[...theirsById.keys()].filter((id) => !mineById.has(id))];
  const out: Plain[] = [];
  for (const id of order) {
    const value = mergeValue(baseById.get(id), mineById.get(id), theirsById.get(id), join(path, id), conflicts);
    if (value !== undefined) out.push(value as Plain);
  }
  return out;
}

/** Merges `mine` and `theirs`, both edits of `base` (absent: fields both hold differently conflict). */
export function merge3<T>(base: T | undefined, mine: T, theirs: T): MergeResult<T> {
  const conflicts: string[] = [];
  const merged = mergeValue(base, mine, theirs, '', conflicts) as T;
  return { merged, conflicts };
}
