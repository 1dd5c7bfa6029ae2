// How the panels write distances, areas and counts.

const int = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });
const upTo2 = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 2 });

export const ptInt = (n: number) => int.format(n);

export function hydroDistance(km: number): string {
  return km < 1 ? `${Math.round(km * 1000)} m` : `${km.toFixed(1)} km`;
}

export function accessDistance(m: number): string {
  if (m < 1000) return `${Math.round(m)} m`;
  return m < 10_000 ? `${(m / 1000).toFixed(2)} km` : `${(m / 1000).toFixed(1)} km`;
}

export function appArea(m2: number): string {
  if (m2 <= 0) return 'Nenhuma';
  return m2 >= 10_000 ? `${upTo2.format(m2 / 10_000)} ha` : `${int.format(m2)} m²`;
}

export const km2 = (m2: number) => `${upTo2.format(m2 / 1_000_000)} km²`;

/** dd/mm/aa hh:mm in pt-BR, or "—" for no time or an invalid one. */
export function stamp(iso: string | null | undefined): string {
  if (!iso) return '—';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '—';
  return d.toLocaleString('pt-BR', { day: '2-digit', month: '2-digit', year: '2-digit', hour: '2-digit', minute: '2-digit' });
}

/** The first `limit` rows, more when the selected one lies beyond, and how many are left. */
export function visibleRows<T>(rows: T[], limit: number, selectedIndex: number): { shown: T[]; rest: number } {
  const n = Math.max(limit, selectedIndex + 1);
  return { shown: rows.slice(0, n), rest: Math.max(0, rows.length - n) };
}
