// The theses a portfolio can take, and the request the engine's `portfolio` call reads.
import type { SavedProperty } from '../../platform/platformApi';
import { propertyDisplayName } from '../../properties/record/derived';
import { isObject, thesesOf } from '../../theses/model/theses';
import { CB_ID, type Portfolio } from '../record/shape';

interface TabLike {
  savedId: string | null;
  scenario: Record<string, unknown>;
}

/** The saved base where an open tab's working copy stands in for its saved copy. */
export function portfolioProperties(saved: readonly SavedProperty[], tabs: readonly TabLike[]): SavedProperty[] {
  return saved.map((entry) => {
    const tab = tabs.find((t) => t.savedId === entry.id);
    return tab ? { ...entry, scenario: tab.scenario } : entry;
  });
}

export interface CandidateThesis {
  savedId: string;
  teseId: string;
  nome: string;
  property: string;
  /** CB first, then the thesis's scenarios. */
  scenarios: { id: string; nome: string }[];
}

export function candidateTheses(properties: readonly SavedProperty[]): CandidateThesis[] {
  const out: CandidateThesis[] = [];
  for (const entry of properties) {
    const property = propertyDisplayName(entry.scenario, entry.name);
    for (const t of thesesOf(entry.scenario)) {
      if (typeof t.id !== 'string') continue;
      const cenarios = Array.isArray(t.cenarios) ? t.cenarios.filter(isObject) : [];
      out.push({
        savedId: entry.id,
        teseId: t.id,
        nome: typeof t.name === 'string' && t.name ? t.name : 'Tese',
        property,
        scenarios: [
          { id: CB_ID, nome: 'CB' },
          ...cenarios
            .filter((c) => typeof c.id === 'string')
            .map((c, k) => ({ id: c.id as string, nome: typeof c.nome === 'string' && c.nome ? c.nome : `C${k + 1}` })),
        ],
      });
    }
  }
  return out;
}

/** Only the properties the portfolio names go to the engine. */
export function portfolioRequestProperties(p: Portfolio, properties: readonly SavedProperty[]) {
  const ids = new Set(p.itens.map((i) => i.savedId));
  return properties.filter((e) => ids.has(e.id)).map(({ id, name, scenario }) => ({ id, name, scenario }));
}
