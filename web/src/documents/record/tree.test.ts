import { describe, expect, it } from 'vitest';
import { DETALHAMENTO_FOLDER_ID, VIABILIDADE_FOLDER_ID } from './defaults';
import type { DocEntry, DocumentsTree } from './shape';
import {
  addFolder,
  deleteFolder,
  folderTotals,
  linkDoc,
  moveDoc,
  nextLayerColor,
  normalizeTree,
  putDocs,
  removeDoc,
  renameFolder,
  saveSnapshot,
  sitePlans,
  treeFromCache,
} from './tree';
import { overlayCorners } from '../geoLayers';
import { geometryDocEntry } from '../geometryDocument';

const doc = (id: string, folderId: string | null, extra: Partial<DocEntry> = {}): DocEntry => ({
  id,
  name: id,
  folderId,
  filename: `${id}.pdf`,
  mime: 'application/pdf',
  size: 1,
  added_at: '2026-01-01T00:00:00.000Z',
  geo: false,
  ...extra,
});

const tree = (folders: [string, string, string | null][], docs: DocEntry[], flags: Partial<DocumentsTree> = {}): DocumentsTree => ({
  folders: folders.map(([id, name, parentId]) => ({ id, name, parentId })),
  docs,
  seeded: true,
  cleanedV2: true,
  openViabId: null,
  ...flags,
});

let seq = 0;
const ids = () => `n${++seq}`;
const placement = (t: DocumentsTree) => Object.fromEntries(t.docs.map((d) => [d.id, d.folderId]));
const folderIds = (t: DocumentsTree) => t.folders.map((f) => f.id);

// Three levels: A ⊃ B ⊃ C and A ⊃ D, plus E beside A.
const nested = () =>
  tree(
    [
      ['A', 'A', null],
      ['B', 'B', 'A'],
      ['C', 'C', 'B'],
      ['D', 'D', 'A'],
      ['E', 'E', null],
    ],
    [doc('a', 'A'), doc('c', 'C'), doc('d', 'D'), doc('e', 'E'), doc('r', null)],
  );

describe('document tree operations', () => {
  const cases: { name: string; run: () => DocumentsTree; check: (t: DocumentsTree) => void }[] = [
    {
      name: 'deleting a folder with two levels below sends every document in them to the root and drops all of them',
      run: () => deleteFolder(nested(), 'A'),
      check: (t) => {
        expect(folderIds(t)).toEqual(['E']);
        expect(placement(t)).toEqual({ a: null, c: null, d: null, e: 'E', r: null });
      },
    },
    {
      name: 'a new folder is "Nova pasta" under its parent',
      run: () => addFolder(nested(), 'B', 'novo'),
      check: (t) => expect(t.folders.at(-1)).toEqual({ id: 'novo', name: 'Nova pasta', parentId: 'B' }),
    },
    {
      name: 'renaming trims the name',
      run: () => renameFolder(nested(), 'B', '  Plantas  '),
      check: (t) => expect(t.folders.find((f) => f.id === 'B')?.name).toBe('Plantas'),
    },
    {
      name: 'renaming to blanks keeps the old name',
      run: () => renameFolder(nested(), 'B', '   '),
      check: (t) => expect(t.folders.find((f) => f.id === 'B')?.name).toBe('B'),
    },
    {
      name: 'a document moves into a folder and back to the root',
      run: () => moveDoc(moveDoc(nested(), 'r', 'C'), 'a', null),
      check: (t) => expect(placement(t)).toMatchObject({ r: 'C', a: null }),
    },
    {
      name: 'a move onto a folder that does not exist changes nothing',
      run: () => moveDoc(nested(), 'r', 'gone'),
      check: (t) => expect(placement(t).r).toBeNull(),
    },
    {
      name: 'removing the open feasibility snapshot clears the open one',
      run: () => removeDoc(tree([], [doc('v', VIABILIDADE_FOLDER_ID, { kind: 'viabilidade' })], { openViabId: 'v' }), 'v'),
      check: (t) => expect(t).toMatchObject({ docs: [], openViabId: null }),
    },
    {
      name: 'a document filed again under its id replaces the old one, keeping its layer colour and visibility',
      run: () =>
        putDocs(tree([], [doc('det-imovel', null, { geo: true, color: '#FF8A5C', visible: false })]), [
          doc('det-imovel', null, { geo: true, color: '#39B0FF', visible: true, size: 9 }),
        ]),
      check: (t) => expect(t.docs).toEqual([expect.objectContaining({ size: 9, color: '#FF8A5C', visible: false })]),
    },
    {
      name: 'an unseeded tree gets the four default folders and "Detalhamento do Imóvel" ahead of its own',
      run: () => normalizeTree(tree([['mine', 'Minha', null]], [], { seeded: false, cleanedV2: false }), ids).tree,
      check: (t) => {
        expect(t.folders.map((f) => f.name)).toEqual([
          'Jurídico',
          'Arquitetura/Engenharia',
          'Administrativo',
          'Comercial/Marketing',
          'Detalhamento do Imóvel',
          'Minha',
        ]);
        expect(t).toMatchObject({ seeded: true, cleanedV2: true });
      },
    },
    {
      name: 'the one-time clean-up drops "Novos Negócios" and the old feasibility folder, empties the default folders, and documents go up',
      run: () =>
        normalizeTree(
          tree(
            [
              ['nn', 'Novos Negócios', null],
              ['nn1', 'Sub', 'nn'],
              [VIABILIDADE_FOLDER_ID, 'Viabilidade Brasil', null],
              ['jur', 'Jurídico', null],
              ['jur1', 'Contratos', 'jur'],
              ['jur2', 'Antigos', 'jur1'],
              ['own', 'Própria', null],
              ['own1', 'Sub', 'own'],
            ],
            [doc('x', 'nn1'), doc('y', VIABILIDADE_FOLDER_ID), doc('z', 'jur2'), doc('w', 'own1')],
            { cleanedV2: false },
          ),
          ids,
        ).tree,
      check: (t) => {
        expect(folderIds(t)).toEqual(['jur', 'own', 'own1', DETALHAMENTO_FOLDER_ID]);
        expect(placement(t)).toEqual({ x: null, y: null, z: 'jur', w: 'own1' });
        expect(t.cleanedV2).toBe(true);
      },
    },
    {
      name: 'a link without a scheme gets https://; one in capitals keeps its own',
      run: () =>
        putDocs(tree([], []), [linkDoc(' drive.example.com/x ', '', null, 'l1'), linkDoc('HTTP://cartorio.example', ' Matrícula ', null, 'l2')]),
      check: (t) => {
        expect(t.docs.map((d) => [d.url, d.name, d.kind, d.size])).toEqual([
          ['https://drive.example.com/x', 'https://drive.example.com/x', 'link', 0],
          ['HTTP://cartorio.example', 'Matrícula', 'link', 0],
        ]);
      },
    },
    {
      name: 'a feasibility snapshot goes to "Viabilidade Brasil" (made for it) and opens; saving over it keeps its id, name and date',
      run: () => {
        const first = saveSnapshot(tree([], []), { terreno: 1 }, { id: 'v1', now: new Date(2026, 4, 7, 9, 5) });
        return saveSnapshot(first, { terreno: 2 }, { id: 'v2', now: new Date(2026, 5, 1, 10, 0), replaceId: 'v1' });
      },
      check: (t) => {
        expect(folderIds(t)).toEqual([VIABILIDADE_FOLDER_ID]);
        expect(t.docs).toEqual([
          expect.objectContaining({
            id: 'v1',
            name: 'Viabilidade 07/05/2026 09:05',
            folderId: VIABILIDADE_FOLDER_ID,
            kind: 'viabilidade',
            mime: 'application/x-viabilidade',
            size: 0,
            filename: '',
            added_at: new Date(2026, 4, 7, 9, 5).toISOString(),
            viab: { terreno: 2 },
          }),
        ]);
        expect(t.openViabId).toBe('v1');
      },
    },
  ];

  it.each(cases)('$name', ({ run, check }) => check(run()));

  it('leaves a normalised tree as it is, so opening the tab again writes nothing', () => {
    const once = normalizeTree(tree([], [], { seeded: false }), ids).tree;
    expect(normalizeTree(once, ids)).toEqual({ tree: once, changed: false });
  });

  it('counts documents in each folder and all below it', () => {
    const totals = folderTotals(nested());
    expect(Object.fromEntries(totals)).toEqual({ A: 3, B: 1, C: 1, D: 1, E: 1 });
  });

  it('reads the older site-plan list as root documents when there is no tree', () => {
    const t = treeFromCache({ implantacao: { updatedAt: 't', data: [{ id: 'img1', label: 'Planta', size_bytes: 12 }] } }, new Date('2026-02-01T00:00:00Z'));
    expect(t.docs).toEqual([
      {
        id: 'img1',
        name: 'Planta',
        folderId: null,
        filename: 'Planta.png',
        mime: 'image/png',
        size: 12,
        added_at: '2026-02-01T00:00:00.000Z',
        geo: false,
        legacyImage: true,
      },
    ]);
    // An entry without updatedAt is no tree at all.
    expect(treeFromCache({ projetos: { data: { docs: [doc('q', null)] } } }).docs).toEqual([]);
  });

  it('takes site plans only from "Detalhamento do Imóvel", PDFs and images alike', () => {
    const t = tree(
      [[DETALHAMENTO_FOLDER_ID, 'Detalhamento do Imóvel', null]],
      [
        doc('p', DETALHAMENTO_FOLDER_ID),
        doc('i', DETALHAMENTO_FOLDER_ID, { mime: null, filename: 'vista.JPG' }),
        doc('g', DETALHAMENTO_FOLDER_ID, { mime: 'application/geo+json', filename: 'terreno.geojson' }),
        doc('elsewhere', null),
      ],
    );
    expect(sitePlans(t).map((d) => d.id)).toEqual(['p', 'i']);
  });

  it('gives geographic layers the palette in turn and files the geometry copy under its target', () => {
    const t = tree([], [doc('g1', null, { geo: true }), doc('g2', null, { geo: true })]);
    expect(nextLayerColor(t)).toBe('#C792EA');
    expect(nextLayerColor(t, 6)).toBe('#39B0FF');
    const now = new Date('2026-03-01T12:00:00Z');
    expect(geometryDocEntry(t, { target: 'imovel', geojson: {}, sourceFilename: ' lote.kmz ' }, 42, now)).toMatchObject({
      id: 'det-imovel',
      name: 'Terreno (imóvel)',
      folderId: DETALHAMENTO_FOLDER_ID,
      filename: 'lote.geojson',
      mime: 'application/geo+json',
      size: 42,
    });
    expect(geometryDocEntry(t, { target: 'b1', areaName: '', geojson: {}, sourceFilename: null }, 1, now)).toMatchObject({
      id: 'det-b1',
      name: 'Galpão',
      filename: 'geometria.geojson',
    });
  });

  it('turns a ground overlay of 30° around its centre with longitudes scaled by the cosine of the latitude', () => {
    const [nw] = overlayCorners({ north: -23, south: -24, east: -46, west: -47, rotation: 30 });
    const k = Math.cos((-23.5 * Math.PI) / 180);
    const dx = -0.5 * k;
    const dy = 0.5;
    const r = Math.PI / 6;
    expect(nw[0]).toBeCloseTo(-46.5 + (dx * Math.cos(r) - dy * Math.sin(r)) / k, 12);
    expect(nw[1]).toBeCloseTo(-23.5 + dx * Math.sin(r) + dy * Math.cos(r), 12);
    expect(overlayCorners({ north: 1, south: 0, east: 1, west: 0, rotation: 0 })).toEqual([
      [0, 1],
      [1, 1],
      [1, 0],
      [0, 0],
    ]);
  });
});
