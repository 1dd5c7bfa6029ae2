// Rows of the "Estrutura de capital" table, from the engine's capital-structure use (`criUso`).
import type { EquityNeeds, FundingSource } from '../../engine/types';

export interface CapitalRow {
  key: string;
  label: string;
  /** null: the cell stays empty. */
  cri: number | null;
  equity: number | null;
  total: number | null;
  kind: 'item' | 'subtotal' | 'total' | 'volume' | 'sobra' | 'falta';
}

const SOURCE_LABEL: Record<FundingSource, string> = { cri: 'CRI', equity: 'equity', proporcional: 'prop.', hibrido: 'híb.' };

const sourceLabel = (fonte: FundingSource | undefined): string => SOURCE_LABEL[fonte ?? 'equity'] ?? 'equity';

export function capitalRows(uso: EquityNeeds['criUso']): CapitalRow[] {
  const rows: CapitalRow[] = uso.obras.map((o, i) => ({
    key: `obra:${i}`,
    label: `${o.nome} · ${sourceLabel(o.fonte)}`,
    cri: o.cri,
    equity: o.equity,
    total: o.total,
    kind: 'item',
  }));
  rows.push({ key: 'subObras', label: 'Subtotal obras', ...uso.subObras, kind: 'subtotal' });
  uso.reservas.forEach((r, i) => rows.push({ key: `reserva:${i}`, label: r.nome, cri: r.cri, equity: r.equity, total: r.total, kind: 'item' }));
  if (uso.reservas.length > 0) rows.push({ key: 'subReservas', label: 'Subtotal reservas + descasamento', ...uso.subReservas, kind: 'subtotal' });
  if (uso.fee > 0) rows.push({ key: 'fee', label: 'Fee de estruturação', cri: uso.fee, equity: null, total: uso.fee, kind: 'item' });
  rows.push({ key: 'total', label: 'Total', cri: uso.totalCri, equity: uso.totalEquity, total: uso.total, kind: 'total' });
  if (uso.volume > 0) {
    rows.push({ key: 'volume', label: 'Volume do CRI solicitado', cri: uso.volume, equity: null, total: null, kind: 'volume' });
    const sobra = uso.diferenca >= 0;
    rows.push({
      key: 'diferenca',
      label: sobra ? 'Diferença · sobra' : 'Diferença · falta',
      cri: Math.abs(uso.diferenca),
      equity: null,
      total: null,
      kind: sobra ? 'sobra' : 'falta',
    });
  }
  return rows;
}
