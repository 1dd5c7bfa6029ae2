import { describe, expect, it } from 'vitest';
import type { JsonObject } from '../engine/types';
import {
  LEGACY_PATIO_ID,
  addBuilding,
  buildingTerm,
  buildingsAcross,
  costFromPerM2,
  deleteBuilding,
  patchBuilding,
  perM2FromCost,
  renameBuilding,
  scenarioData,
} from './buildings';

const g = (id: string, nome: string | null, extra: JsonObject = {}) => ({ id, nome, abl_m2: null, custo_total: null, ...extra });

// CB and C1 share warehouse "a"; C2 has no obras at all; C1 still has the old single-yard fields.
const thesis = (): JsonObject => ({
  id: 't1',
  name: 'Tese',
  data: { obras: { galpoes: [g('a', 'Galpão 1', { custo_total: 100 })], patios: [g('p', 'Pátio 1')] }, cri: { volume_bruto: 5 } },
  cenarios: [
    { id: 'c1', nome: 'C1', data: { obras: { galpoes: [g('a', 'Galpão 1', { custo_total: 120 })], patio_abl_m2: 800, patio_custo_total: 50 } } },
    { id: 'c2', nome: 'C2', data: {} },
  ],
});

const obras = (t: JsonObject, i: number) => scenarioData(t)[i]!.obras as JsonObject;

describe('warehouse and yard operations across scenarios', () => {
  it('adds to every scenario, named after the focused count, and moves old yard fields into the list', () => {
    const galpao = addBuilding(thesis(), 'galpoes', 1, 'b');
    expect(scenarioData(galpao).map((d) => ((d.obras as JsonObject).galpoes as JsonObject[]).map((x) => x.nome))).toEqual([
      ['Galpão 1', 'Galpão 2'],
      ['Galpão 1', 'Galpão 2'],
      ['Galpão 2'],
    ]);
    expect(obras(galpao, 1).patio_abl_m2).toBe(800); // a warehouse leaves the yards alone

    // C1 counts its legacy yard: the new one is "Pátio 2" everywhere.
    const patio = addBuilding(thesis(), 'patios', 1, 'q');
    expect(obras(patio, 1)).toEqual({
      galpoes: [g('a', 'Galpão 1', { custo_total: 120 })],
      patios: [{ id: LEGACY_PATIO_ID, nome: 'Pátio', abl_m2: 800, custo_total: 50 }, g('q', 'Pátio 2')],
    });
    expect(obras(patio, 0).patios).toEqual([g('p', 'Pátio 1'), g('q', 'Pátio 2')]);
    expect(obras(patio, 2).patios).toEqual([g('q', 'Pátio 2')]);
    // Other groups and thesis fields ride along untouched.
    expect(scenarioData(patio)[0]!.cri).toEqual({ volume_bruto: 5 });
    expect(patio.name).toBe('Tese');
  });

  it('renames and deletes by id in every scenario that has the item, leaving the others as stored', () => {
    const renamed = renameBuilding(thesis(), 'galpoes', 'a', 'Galpão Norte');
    expect(obras(renamed, 0).galpoes).toEqual([g('a', 'Galpão Norte', { custo_total: 100 })]);
    expect(obras(renamed, 1).galpoes).toEqual([g('a', 'Galpão Norte', { custo_total: 120 })]);
    expect(scenarioData(renamed)[2]).toEqual({});

    const legacyRenamed = renameBuilding(thesis(), 'patios', LEGACY_PATIO_ID, 'Pátio Sul');
    expect(obras(legacyRenamed, 1)).toEqual({
      galpoes: [g('a', 'Galpão 1', { custo_total: 120 })],
      patios: [{ id: LEGACY_PATIO_ID, nome: 'Pátio Sul', abl_m2: 800, custo_total: 50 }],
    });

    const deleted = deleteBuilding(thesis(), 'galpoes', 'a');
    expect(scenarioData(deleted).map((d) => (d.obras as JsonObject | undefined)?.galpoes)).toEqual([[], [], undefined]);
    const legacyDeleted = deleteBuilding(thesis(), 'patios', LEGACY_PATIO_ID);
    expect(obras(legacyDeleted, 1)).toEqual({ galpoes: [g('a', 'Galpão 1', { custo_total: 120 })], patios: [] });
  });

  it('a grid value for an item a scenario lacks appends it there with the shared id and name', () => {
    expect(patchBuilding({}, 'galpoes', 'a', 'Galpão 1', { custo_total: 90 })).toEqual({ galpoes: [{ id: 'a', nome: 'Galpão 1', custo_total: 90 }] });
    expect(patchBuilding(obras(thesis(), 0), 'galpoes', 'a', 'Galpão 1', { abl_m2: 10 }).galpoes).toEqual([
      g('a', 'Galpão 1', { custo_total: 100, abl_m2: 10 }),
    ]);
    // An item saved without an id is kept (and given one by position) when another is edited.
    expect(patchBuilding({ galpoes: [{ nome: 'Antigo', abl_m2: 5 }, g('a', 'A')] }, 'galpoes', 'a', 'A', { abl_m2: 1 }).galpoes).toEqual([
      { id: 'galpao-1', nome: 'Antigo', abl_m2: 5 },
      g('a', 'A', { abl_m2: 1 }),
    ]);
    // Every item once, the focused scenario's first.
    expect(buildingsAcross(scenarioData(thesis()), 'patios', 1).map((b) => b.id)).toEqual([LEGACY_PATIO_ID, 'p']);
  });

  it.each([
    // per m², ABL → stored cost
    [150.5, 1000, 150500],
    [333.333, 3, 1000],
    [100, 0, null],
    [100, null, null],
    [null, 1000, null],
  ])('Custo / m² %s × ABL %s → custo_total %s', (perM2, abl, custo) => {
    expect(costFromPerM2(perM2, abl)).toBe(custo);
  });

  it('shows cost per m² from the stored cost, and the term the curve spans', () => {
    expect(perM2FromCost(150500, 1000)).toBe(150.5);
    expect(perM2FromCost(100, 0)).toBeNull();
    expect(buildingTerm({ prazo_meses: 8 }, 12)).toBe(8);
    expect(buildingTerm({ curva: { meses: [10, null, 20] } }, 12)).toBe(3);
    expect(buildingTerm({ curva: { meses: [null] } }, 12)).toBe(12);
    expect(buildingTerm(undefined, 0)).toBe(0);
  });
});
