// @vitest-environment node
// The engine's field lists (C++) and these types are written apart: every key of a real answer
// must be declared here with a matching kind, and every required key declared here must be
// in the answers.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { beforeAll, describe, expect, it } from 'vitest';
import type { EngineCallName, EngineRequests } from './types';

const here = (path: string): string => fileURLToPath(new URL(path, import.meta.url));
const fixture = (name: string): EngineRequests['thesis'] =>
  JSON.parse(readFileSync(here(`../../../../engine/tests/fixtures/${name}`), 'utf8')) as EngineRequests['thesis'];

type Call = <N extends EngineCallName>(name: N, request: EngineRequests[N]) => unknown;
let call: Call;

beforeAll(async () => {
  (globalThis as unknown as { window: unknown }).window = globalThis;
  const { default: createOrvEngine } = await import('../../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  call = (name, request) => JSON.parse(engine.call(name, JSON.stringify(request))) as unknown;
});

/** Walks an answer along its declared type; returns one line per disagreement. */
function disagreements(checker: ts.TypeChecker, root: ts.Type, answers: unknown[]): string[] {
  const found = new Set<string>();
  const kindOf = (value: unknown): string => (value === null ? 'null' : Array.isArray(value) ? 'array' : typeof value);
  const parts = (type: ts.Type): ts.Type[] => (type.isUnion() ? type.types : [type]);
  const accepts = (type: ts.Type, value: unknown): boolean =>
    parts(type).some((t) => {
      const f = t.flags;
      const kind = kindOf(value);
      if (f & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return true;
      if (kind === 'null') return (f & ts.TypeFlags.Null) !== 0;
      if (kind === 'number') return (f & ts.TypeFlags.NumberLike) !== 0;
      // A union of texts ('cri' | 'equity') names every text the engine may answer.
      if (kind === 'string') return t.isStringLiteral() ? t.value === value : (f & ts.TypeFlags.String) !== 0;
      if (kind === 'boolean') return (f & ts.TypeFlags.BooleanLike) !== 0;
      if (kind === 'array') return checker.isArrayType(t);
      return (f & ts.TypeFlags.Object) !== 0 && !checker.isArrayType(t);
    });
  const walk = (value: unknown, type: ts.Type, path: string): void => {
    const kind = kindOf(value);
    if (!accepts(type, value)) {
      const shown = kind === 'string' ? JSON.stringify(value) : kind;
      found.add(`${path}: the answer has ${shown}, types.ts says ${checker.typeToString(type)}`);
      return;
    }
    if (kind !== 'array' && kind !== 'object') return;
    const matching = parts(type).filter((t) => (kind === 'array' ? checker.isArrayType(t) : t.flags & ts.TypeFlags.Object));
    if (matching.length !== 1) return; // unknown, or a union of shapes: nothing more to check
    const declared = matching[0]!;
    if (kind === 'array') {
      const element = checker.getTypeArguments(declared as ts.TypeReference)[0]!;
      (value as unknown[]).forEach((item) => walk(item, element, `${path}[]`));
      return;
    }
    const record = value as Record<string, unknown>;
    const indexType = checker.getIndexTypeOfType(declared, ts.IndexKind.String);
    const props = checker.getPropertiesOfType(declared);
    if (indexType && props.length === 0) {
      for (const [key, item] of Object.entries(record)) walk(item, indexType, `${path}.<${key}>`);
      return;
    }
    for (const prop of props) {
      const name = prop.getName();
      const optional = (prop.flags & ts.SymbolFlags.Optional) !== 0;
      if (!(name in record)) {
        if (!optional) found.add(`${path}.${name}: declared in types.ts, absent from the answer`);
        continue;
      }
      const decl = prop.valueDeclaration ?? prop.declarations?.[0];
      const propType = decl ? checker.getTypeOfSymbolAtLocation(prop, decl) : checker.getAnyType();
      walk(record[name], propType, `${path}.${name}`);
    }
    for (const key of Object.keys(record)) {
      if (!props.some((p) => p.getName() === key) && !indexType) found.add(`${path}.${key}: in the answer, not in types.ts`);
    }
  };
  for (const answer of answers) walk(answer, root, '$');
  return [...found].sort();
}

describe('engine answers and types.ts', () => {
  it('declare the same fields with the same kinds', () => {
    const program = ts.createProgram([here('./types.ts')], {
      strict: true,
      noEmit: true,
      types: [],
      lib: ['lib.es5.d.ts'],
      skipLibCheck: true,
    });
    const checker = program.getTypeChecker();
    const source = program.getSourceFile(here('./types.ts'))!;
    const results = source.statements.find(
      (s): s is ts.InterfaceDeclaration => ts.isInterfaceDeclaration(s) && s.name.text === 'EngineResults',
    )!;
    const resultsType = checker.getTypeAtLocation(results.name);
    const typeOf = (name: EngineCallName): ts.Type => {
      const prop = checker.getPropertyOfType(resultsType, name)!;
      return checker.getTypeOfSymbolAtLocation(prop, results);
    };

    const requests: { [N in EngineCallName]: EngineRequests[N][] } = {
      thesis: ['bts_cri.json', 'condominio_permuta.json', 'retrofit.json'].map((f) => ({ ...fixture(f), teseIndex: 0 })),
      scenario: [{ data: {}, property: null, macro: null }],
      irr: [{ flows: [-100, 10, 110] }, { flows: [1, 1] }],
      'index-rate': [{ spec: { indexer: 'ipca', mode: 'atualizando', spread: 1, manual_rate: null, locked_rate: null }, macro: { ipca: 0.045 } }],
      'index-text': [{ spec: null }],
      'monthly-pct': [{ annual: 12 }],
      's-curve': [{ n: 12 }],
      normalize: [{ data: { obras: { patio_abl_m2: 10 } }, property: null }, { data: fixture('retrofit.json').tese.data ?? {}, property: null }],
      sensitivity: [{ ...fixture('bts_cri.json'), data: fixture('bts_cri.json').tese.data ?? {} }],
      feasibility: [
        {
          viabilidade: {
            valor_total_terreno: 1e7,
            permuta_pct: 30,
            receita_galpoes: [{ id: 'g', abl_m2: 1e4, custo_obra_m2: 2000, prazo_obra_meses: 12, aluguel_m2: 25 }],
            abl_patio_m2: 100,
            tempo_saida_meses: 36,
          },
          property: null,
        },
        { viabilidade: null, property: null },
      ],
      'analysis-export': ['bts_cri.json', 'condominio_permuta.json', 'retrofit.json'].map((f) => ({
        data: fixture(f).tese.data ?? {},
        property: fixture(f).property,
        macro: fixture(f).macro,
      })),
      portfolio: [
        {
          portfolio: {
            itens: [
              { savedId: 'a', teseId: fixture('bts_cri.json').tese.id as string, cenarioId: 'cb', offset: 0 },
              { savedId: 'a', teseId: fixture('bts_cri.json').tese.id as string, cenarioId: 'cb', offset: 12 },
            ],
          },
          properties: [{ id: 'a', scenario: { detalhamento: { teses: [fixture('bts_cri.json').tese] } } }],
          macro: fixture('bts_cri.json').macro,
        },
        ...(['alinhado', 'guarda_chuva'] as const).map((exitModo) => ({
          portfolio: {
            criModo: 'unico' as const,
            exitModo,
            criUnico: { ...(fixture('bts_cri.json').tese.data?.cri as Record<string, unknown>), volume_bruto: 150e6, pmts_extras_n: 2 },
            itens: [
              { savedId: 'a', teseId: fixture('bts_cri.json').tese.id as string, cenarioId: 'cb', offset: 0 },
              { savedId: 'a', teseId: fixture('bts_cri.json').tese.id as string, cenarioId: 'c1', offset: 12 },
            ],
          },
          properties: [{ id: 'a', scenario: { detalhamento: { teses: [fixture('bts_cri.json').tese] } } }],
          macro: fixture('bts_cri.json').macro,
        })),
      ],
      ranking: [
        {
          properties: [
            { id: 'a', scenario: { detalhamento: { teses: [fixture('bts_cri.json').tese, { cenarios: [1] }] } } },
            { id: 'b', scenario: {} },
          ],
          macro: null,
        },
      ],
    };
    const problems: string[] = [];
    for (const name of Object.keys(requests) as EngineCallName[]) {
      const answers = (requests[name] as EngineRequests[typeof name][]).map((r) => call(name, r));
      for (const line of disagreements(checker, typeOf(name), answers)) problems.push(`${name} ${line}`);
    }
    expect(problems).toEqual([]);
  }, 60_000);
});
