// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { EquityNeeds } from '../../engine/types';
import { capitalRows } from './capitalStructure';

type Uso = EquityNeeds['criUso'];
const sub = (cri: number, equity: number) => ({ cri, equity, total: cri + equity });
const base: Uso = {
  obras: [
    { nome: 'Terreno', fonte: 'equity', cri: 0, equity: 10, total: 10 },
    { nome: 'Obra', fonte: 'proporcional', cri: 60, equity: 20, total: 80 },
    { nome: 'Gerenciamento', fonte: 'hibrido', cri: 3, equity: 2, total: 5 },
    { nome: 'ITBI', fonte: 'cri', cri: 1, equity: 0, total: 1 },
  ],
  reservas: [],
  subObras: sub(64, 32),
  subReservas: sub(0, 0),
  fee: 0,
  volume: 0,
  totalCri: 64,
  totalEquity: 32,
  total: 96,
  diferenca: 0,
  obraPctZerar: null,
  terrenoPctZerar: null,
};

describe('capital-structure rows', () => {
  it.each([
    {
      name: 'without CRI: costs, subtotal and total only',
      uso: base,
      labels: ['Terreno · equity', 'Obra · prop.', 'Gerenciamento · híb.', 'ITBI · CRI', 'Subtotal obras', 'Total'],
    },
    {
      name: 'with reserves, a fee and CRI left over',
      uso: {
        ...base,
        reservas: [{ nome: 'Reserva DSRA (garantia)', cri: 4, equity: 0, total: 4 }],
        subReservas: sub(4, 0),
        fee: 2,
        volume: 75,
        diferenca: 5,
      },
      labels: [
        'Terreno · equity',
        'Obra · prop.',
        'Gerenciamento · híb.',
        'ITBI · CRI',
        'Subtotal obras',
        'Reserva DSRA (garantia)',
        'Subtotal reservas + descasamento',
        'Fee de estruturação',
        'Total',
        'Volume do CRI solicitado',
        'Diferença · sobra',
      ],
    },
    { name: 'with CRI missing', uso: { ...base, volume: 50, diferenca: -14 }, labels: [...base.obras.map(() => ''), 'Subtotal obras', 'Total', 'Volume do CRI solicitado', 'Diferença · falta'] },
  ])('$name', ({ uso, labels }) => {
    const rows = capitalRows(uso);
    expect(rows.map((r, i) => (labels[i] === '' ? '' : r.label))).toEqual(labels);
    const last = rows[rows.length - 1]!;
    if (uso.volume > 0) expect([last.cri, last.equity, last.total]).toEqual([Math.abs(uso.diferenca), null, null]);
    const fee = rows.find((r) => r.key === 'fee');
    if (fee) expect([fee.cri, fee.equity]).toEqual([2, null]);
  });
});
