import { describe, expect, it } from 'vitest';
import {
  addParticipante,
  editTrava,
  participantesJson,
  pctSumOff,
  readParticipantes,
  removeParticipante,
  toggleTrava,
  travaOffered,
} from './capTable';
import {
  addSaidaParcela,
  editSaidaParcela,
  parcelaAposTakeOut,
  putSaida,
  readSaidas,
  removeSaidaParcela,
  saidaOf,
  saidaPctOff,
  saidasJson,
} from './exitPlan';

const investidor = { id: 'lp', papel: 'lp', nome: 'Investidor', pct: 100, empresa_id: null, trava: null };

describe('cap table operations', () => {
  it('adds, locks and removes participants, writing the whole list', () => {
    let parts = readParticipantes([investidor]);
    expect(travaOffered(parts)).toBe(false); // one cash participant cannot be locked
    parts = addParticipante(parts, 'p-2');
    expect(parts[1]).toEqual({ id: 'p-2', papel: 'lp', nome: 'Novo participante', pct: 0, empresa_id: null, trava: null });
    expect(travaOffered(parts)).toBe(true);
    parts = toggleTrava(parts, 1);
    expect(parts[1]!.trava).toEqual({ tir_pct: 25, bonus_pct: 20 });
    parts = editTrava(parts, 1, { bonus_pct: 35 });
    expect(parts[1]!.trava).toEqual({ tir_pct: 25, bonus_pct: 35 });
    expect(parts[0]!.trava).toBeNull();
    // Unlocking and locking again starts from the defaults, not the last values.
    expect(toggleTrava(toggleTrava(parts, 1), 1)[1]!.trava).toEqual({ tir_pct: 25, bonus_pct: 20 });
    parts = removeParticipante(parts, 0);
    expect(participantesJson(parts)).toEqual([
      { id: 'p-2', papel: 'lp', nome: 'Novo participante', pct: 0, empresa_id: null, trava: { tir_pct: 25, bonus_pct: 35 } },
    ]);
    expect(travaOffered(parts)).toBe(false);
  });

  it('does not share the default lock object between participants', () => {
    const parts = toggleTrava(toggleTrava(readParticipantes([investidor, { ...investidor, id: 'b' }]), 0), 1);
    const edited = editTrava(parts, 0, { tir_pct: 12 });
    expect(edited[1]!.trava).toEqual({ tir_pct: 25, bonus_pct: 20 });
  });

  it('counts only sponsors and LPs as cash participants', () => {
    const parts = readParticipantes([investidor, { id: 'x', papel: 'permutante', nome: 'Dono', pct: 50 }]);
    expect(travaOffered(parts)).toBe(false);
  });

  it.each([
    [100, false],
    [100.04, false],
    [99.95, true],
    [60, true],
    [100.05, true],
  ])('Σ cash %s is flagged: %s', (sum, off) => {
    expect(pctSumOff(sum)).toBe(off);
  });
});

describe('swap partners’ payout plan', () => {
  const T = 36;

  it('adds instalments at the take-out with the share still missing, never below zero', () => {
    let s = saidaOf([], 'emp:abc');
    s = addSaidaParcela(s, 'a', T);
    expect(s.parcelas).toEqual([{ id: 'a', mes: 36, pct: 100 }]);
    s = editSaidaParcela(s, 0, { pct: 60 });
    s = addSaidaParcela(s, 'b', T);
    expect(s.parcelas[1]).toEqual({ id: 'b', mes: 36, pct: 40 });
    s = editSaidaParcela(s, 1, { pct: 70, mes: 48 });
    expect(addSaidaParcela(s, 'c', T).parcelas[2]!.pct).toBe(0);
    expect(saidaPctOff(s.parcelas)).toBe(true); // 130 %
    expect(parcelaAposTakeOut(s, T)).toBe(true);
    expect(parcelaAposTakeOut(removeSaidaParcela(s, 1), T)).toBe(false);
    expect(addSaidaParcela(saidaOf([], 'k'), 'x', null).parcelas[0]!.mes).toBeNull();
  });

  it.each([
    [[100], false],
    [[50, 50.4], false],
    [[50, 50.6], true],
    [[30, -10, 70], false], // negative shares do not count
    [[], false],
  ])('shares %j show the normalisation note: %s', (pcts, off) => {
    expect(saidaPctOff(pcts.map((pct, i) => ({ id: `${i}`, mes: 36, pct })))).toBe(off);
  });

  it('stores only plans that change something and keeps the other partners', () => {
    const other = { key: 'perm:Terreno', parcelas: [{ id: 'z', mes: 40, pct: 100 }], forma: 'caixa' };
    let saidas = readSaidas([other]);
    const mine = addSaidaParcela(saidaOf(saidas, 'emp:1'), 'a', T);
    saidas = putSaida(saidas, mine);
    expect(saidas.map((s) => s.key)).toEqual(['perm:Terreno', 'emp:1']);
    // Paid in quotas with no instalment still changes something.
    saidas = putSaida(saidas, { ...removeSaidaParcela(mine, 0), forma: 'cotas' });
    expect(saidaOf(saidas, 'emp:1').forma).toBe('cotas');
    // Back to cash with nothing else: the entry goes.
    saidas = putSaida(saidas, { ...saidaOf(saidas, 'emp:1'), forma: 'caixa' });
    expect(saidasJson(saidas)).toEqual([other]);
    const parking = { indexer: 'cdi', mode: 'atualizando', spread: null, manual_rate: null, locked_rate: null } as const;
    saidas = putSaida(saidas, { ...saidaOf(saidas, 'emp:2'), indexacao_parking: parking });
    expect(saidasJson(saidas)[1]).toEqual({ key: 'emp:2', parcelas: [], forma: 'caixa', indexacao_parking: parking });
  });
});
