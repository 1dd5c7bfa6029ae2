// The tabs of the property view. "crm" and "teses" are actions that lead to other modes.

export type ViewTabKey =
  | 'mapa'
  | 'topografia'
  | 'perfil'
  | 'outros'
  | 'hidrografia'
  | 'ambiental'
  | 'acessos'
  | 'vizinhanca'
  | 'analise'
  | 'implantacao'
  | 'ocupacao'
  | 'documentos'
  | 'viabilidade'
  | 'crm'
  | 'teses';

export const VIEW_TABS: { key: ViewTabKey; label: string; title?: string; action?: boolean }[] = [
  { key: 'mapa', label: 'Mapa' },
  { key: 'topografia', label: 'Topografia 3D' },
  { key: 'perfil', label: 'Perfil' },
  { key: 'outros', label: 'Outros' },
  { key: 'hidrografia', label: 'Hidrografia' },
  { key: 'ambiental', label: 'Ambiental' },
  { key: 'acessos', label: 'Acessos' },
  { key: 'vizinhanca', label: 'Vizinhança' },
  { key: 'analise', label: 'Análise' },
  { key: 'implantacao', label: 'Documentos' },
  { key: 'ocupacao', label: 'Ocupação' },
  { key: 'documentos', label: 'Comercial' },
  { key: 'viabilidade', label: 'Viabilidade Brasil' },
  { key: 'crm', label: 'CRM', title: 'Abrir o CRM (Stage) com este imóvel', action: true },
  { key: 'teses', label: 'Teses', title: 'Abrir o modo Teses com este imóvel', action: true },
];

export const OTHER_TABS: readonly ViewTabKey[] = ['hidrografia', 'ambiental', 'acessos', 'vizinhanca'];

export const NEEDS_GEOMETRY: readonly ViewTabKey[] = ['topografia', 'perfil', 'hidrografia', 'ambiental', 'acessos', 'vizinhanca', 'analise'];

const KEYS = new Set<string>(VIEW_TABS.map((t) => t.key));

/** "teses" is never left active; a hidden or unknown tab falls back to the first visible one. */
export function effectiveViewTab(active: string, hidden: readonly ViewTabKey[]): ViewTabKey {
  const key = active === 'teses' || active === 'outros' || !KEYS.has(active) ? 'mapa' : (active as ViewTabKey);
  if (!hidden.includes(key)) return key;
  const first = VIEW_TABS.find((t) => t.key !== 'crm' && t.key !== 'teses' && t.key !== 'outros' && !hidden.includes(t.key));
  return first?.key ?? 'mapa';
}
