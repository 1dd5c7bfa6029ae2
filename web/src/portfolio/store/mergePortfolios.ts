// Two people editing the shared portfolio list at once: the list is merged portfolio by
// portfolio against the version both started from, so neither overwrites the other's work.
import { merge3, sameJson } from '../../common/merge3';
import type { Portfolio, PortfolioItem } from '../record/shape';

type Keyed = PortfolioItem & { id: string };

// Items carry no id of their own; one thesis appears once, so (property, thesis) names it and
// two additions of different theses to one portfolio both survive.
const keyed = (p: Portfolio): Omit<Portfolio, 'itens'> & { itens: Keyed[] } => ({
  ...p,
  itens: p.itens.map((i) => ({ ...i, id: `${i.savedId}/${i.teseId}` })),
});
const unkeyed = (p: Omit<Portfolio, 'itens'> & { itens: Keyed[] }): Portfolio => ({
  ...p,
  itens: p.itens.map(({ id: _id, ...item }) => item),
});

function mergeOne(base: Portfolio | undefined, mine: Portfolio, theirs: Portfolio): Portfolio {
  if (sameJson(mine, theirs)) return mine;
  return unkeyed(merge3(base && keyed(base), keyed(mine), keyed(theirs)).merged);
}

/**
 * `mine` and `theirs` are both edits of `base`. A portfolio only one side changed takes that
 * side; one both changed merges field by field (mine wins a field both set). A removal holds
 * only over a portfolio the other side left untouched: a colleague's edit made meanwhile
 * survives it, since the one who removed never saw that edit.
 */
export function mergePortfolioLists(base: readonly Portfolio[], mine: readonly Portfolio[], theirs: readonly Portfolio[]): Portfolio[] {
  const byId = (list: readonly Portfolio[]) => new Map(list.map((p) => [p.id, p]));
  const b = byId(base);
  const m = byId(mine);
  const t = byId(theirs);
  // The platform's order, then what only I added.
  const order = [...t.keys(), ...[...m.keys()].filter((id) => !t.has(id))];
  const out: Portfolio[] = [];
  for (const id of order) {
    const was = b.get(id);
    const my = m.get(id);
    const their = t.get(id);
    if (my && their) out.push(mergeOne(was, my, their));
    else if (my) {
      // Gone from the platform: keep it if it is new here or I changed it since.
      if (!was || !sameJson(my, was)) out.push(my);
    } else if (their) {
      if (!was || !sameJson(their, was)) out.push(their);
    }
  }
  return out;
}
