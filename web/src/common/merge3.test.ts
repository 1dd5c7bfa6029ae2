import { describe, expect, it } from 'vitest';
import { merge3, sameJson } from './merge3';

const base = {
  name: 'Galpão Cajamar',
  detalhamento: {
    abl: 12000,
    notas: 'original',
    teses: [
      { id: 'a', nome: 'BTS', tir: 14 },
      { id: 'b', nome: 'Condomínio', tir: 12 },
    ],
    tags: ['x', 'y'],
  },
};

type Doc = typeof base;
const edit = (fn: (d: Doc) => void): Doc => {
  const copy = structuredClone(base);
  fn(copy);
  return copy;
};

describe('merge3', () => {
  const cases: { name: string; mine: Doc; theirs: Doc; expect: (m: Doc) => void; conflicts: string[] }[] = [
    {
      name: 'different fields: both kept',
      mine: edit((d) => (d.detalhamento.abl = 15000)),
      theirs: edit((d) => (d.detalhamento.notas = 'da Carla')),
      expect: (m) => expect(m.detalhamento).toMatchObject({ abl: 15000, notas: 'da Carla' }),
      conflicts: [],
    },
    {
      name: 'same field: mine wins and is reported',
      mine: edit((d) => (d.detalhamento.notas = 'da Ana')),
      theirs: edit((d) => (d.detalhamento.notas = 'da Carla')),
      expect: (m) => expect(m.detalhamento.notas).toBe('da Ana'),
      conflicts: ['detalhamento.notas'],
    },
    {
      name: 'same change on both sides is no conflict',
      mine: edit((d) => (d.name = 'Novo')),
      theirs: edit((d) => (d.name = 'Novo')),
      expect: (m) => expect(m.name).toBe('Novo'),
      conflicts: [],
    },
    {
      name: 'two theses edited apart, one added by the colleague',
      mine: edit((d) => (d.detalhamento.teses[0]!.tir = 15)),
      theirs: edit((d) => {
        d.detalhamento.teses[1]!.nome = 'Retrofit';
        d.detalhamento.teses.push({ id: 'c', nome: 'Nova', tir: 10 });
      }),
      expect: (m) =>
        expect(m.detalhamento.teses).toEqual([
          { id: 'a', nome: 'BTS', tir: 15 },
          { id: 'b', nome: 'Retrofit', tir: 12 },
          { id: 'c', nome: 'Nova', tir: 10 },
        ]),
      conflicts: [],
    },
    {
      name: 'a thesis removed by one side and untouched by the other stays removed',
      mine: edit((d) => (d.detalhamento.abl = 1)),
      theirs: edit((d) => d.detalhamento.teses.splice(0, 1)),
      expect: (m) => expect(m.detalhamento.teses.map((t) => t.id)).toEqual(['b']),
      conflicts: [],
    },
    {
      name: 'a thesis removed by the colleague and edited here is kept (reported)',
      mine: edit((d) => (d.detalhamento.teses[0]!.tir = 20)),
      theirs: edit((d) => d.detalhamento.teses.splice(0, 1)),
      expect: (m) => expect(m.detalhamento.teses.map((t) => t.id)).toEqual(['a', 'b']),
      conflicts: ['detalhamento.teses.a'],
    },
    {
      name: 'lists without ids are one field',
      mine: edit((d) => d.detalhamento.tags.push('mine')),
      theirs: edit((d) => d.detalhamento.tags.push('theirs')),
      expect: (m) => expect(m.detalhamento.tags).toEqual(['x', 'y', 'mine']),
      conflicts: ['detalhamento.tags'],
    },
    {
      name: 'a field cleared by the colleague is cleared',
      mine: edit((d) => (d.name = 'Outro')),
      theirs: edit((d) => delete (d.detalhamento as Partial<Doc['detalhamento']>).notas),
      expect: (m) => expect('notas' in m.detalhamento).toBe(false),
      conflicts: [],
    },
  ];

  it.each(cases)('$name', ({ mine, theirs, expect: check, conflicts }) => {
    const result = merge3(base, mine, theirs);
    check(result.merged);
    expect(result.conflicts).toEqual(conflicts);
  });

  it('without a base keeps what only one side has and lets mine win the rest', () => {
    const result = merge3(undefined, { a: 1, b: 2 }, { a: 3, c: 4 });
    expect(result.merged).toEqual({ a: 1, b: 2, c: 4 });
    expect(result.conflicts).toEqual(['a']);
  });

  it('compares JSON values ignoring key order and undefined keys', () => {
    expect(sameJson({ a: 1, b: [1, { c: 2 }] }, { b: [1, { c: 2 }], a: 1, d: undefined })).toBe(true);
    expect(sameJson([1, 2], { 0: 1, 1: 2 })).toBe(false);
    expect(sameJson(null, {})).toBe(false);
  });
});
