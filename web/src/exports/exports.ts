// What the views call: each export gathers the engine's figures, writes the file and saves it.
// Every failure rejects with a SaveError whose message is the pt-BR text for the view.
import { engineCall as sharedEngineCall } from '../theses/engine/engineClient';
import type {
  JsonObject,
  MacroSnapshot,
  PortfolioResult,
  PropertyInput,
  SavedPropertyEntry,
  ScenarioResult,
  Statement,
  StatementView,
  TeseData,
} from '../theses/engine/types';
import { fileNames } from './fileNames';
import { portfolioDocument, thesisDocument, type ExportedScenario, type PortfolioItemExport } from './jsonDocuments';
import { fmt, loadPremises, type EngineCall, type PremisesSection } from './premises';
import { saveJson, saveXlsx, SaveError, type SaveOutcome } from './save';
import { cashFlowWorkbook, workbookBytes } from './workbook';

const engineOr = (engine?: EngineCall): EngineCall => engine ?? (sharedEngineCall as EngineCall);
const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});

async function reported(work: () => Promise<SaveOutcome>): Promise<SaveOutcome> {
  try {
    return await work();
  } catch (error) {
    throw error instanceof SaveError ? error : new SaveError(error);
  }
}

export interface ThesisStatementExport {
  statement: Statement;
  view: StatementView;
  result: ScenarioResult;
  property: PropertyInput | null;
  macro: MacroSnapshot | null;
  imovel: string;
  cenario: string;
  engine?: EngineCall;
}

/** The workbook bytes of a thesis statement (also what the benchmark times). */
export async function thesisStatementBytes(args: ThesisStatementExport): Promise<Uint8Array> {
  const premises = await loadPremises(engineOr(args.engine), args.result, args.property, args.macro);
  const wb = await cashFlowWorkbook(args.statement, premises, { imovel: args.imovel, cenario: args.cenario });
  return workbookBytes(wb);
}

/** "Exportar Excel (CSV)" of the statement window: the view on screen, as .xlsx. */
export function exportThesisStatement(args: ThesisStatementExport): Promise<SaveOutcome> {
  return reported(async () =>
    saveXlsx(await thesisStatementBytes(args), fileNames.thesisStatement(args.view, args.imovel, args.cenario)),
  );
}

export interface PortfolioStatementExport {
  statement: Statement;
  view: StatementView;
  portfolioName: string;
  /** The portfolio's theses as listed: name and start month. */
  items: { nome: string; offset: number }[];
}

export function portfolioPremises(statement: Statement, items: PortfolioStatementExport['items']): PremisesSection[] {
  return [
    { titulo: 'Portfólio · teses', itens: items.map((i) => ({ label: i.nome, valor: `início mês ${i.offset}` })) },
    { titulo: 'Memorando (somado)', itens: statement.memo.map((m) => ({ label: m.label, valor: fmt.money(m.valor) })) },
  ];
}

export async function portfolioStatementBytes(args: PortfolioStatementExport): Promise<Uint8Array> {
  const wb = await cashFlowWorkbook(args.statement, portfolioPremises(args.statement, args.items), {
    imovel: args.portfolioName,
    cenario: 'portfólio',
  });
  return workbookBytes(wb);
}

/** "Excel" of the consolidated window: the statement on screen (consolidated or single CRI). */
export function exportPortfolioStatement(args: PortfolioStatementExport): Promise<SaveOutcome> {
  return reported(async () =>
    saveXlsx(await portfolioStatementBytes(args), fileNames.portfolioStatement(args.view, args.portfolioName)),
  );
}

export interface ThesisJsonExport {
  /** The thesis as stored: {id, name, data, cenarios, notas}. */
  thesis: JsonObject;
  /** The property record holding it. */
  property: JsonObject;
  imovel: string;
  macro: MacroSnapshot | null;
  /** A scenario id ("__cb__" for CB), or null for every scenario in one file. */
  cenarioId: string | null;
  engine?: EngineCall;
}

export const CB_ID = '__cb__';

/** The scenarios of a thesis as the frame lists them: CB first. */
export function thesisScenarios(thesis: JsonObject): { id: string; nome: string; data: TeseData }[] {
  const extra = Array.isArray(thesis.cenarios) ? thesis.cenarios.map(obj) : [];
  return [
    { id: CB_ID, nome: 'CB', data: obj(thesis.data) },
    ...extra.map((c, i) => ({ id: typeof c.id === 'string' ? c.id : `c${i}`, nome: typeof c.nome === 'string' ? c.nome : `C${i + 1}`, data: obj(c.data) })),
  ];
}

export async function thesisJsonDocument(args: ThesisJsonExport) {
  const engine = engineOr(args.engine);
  const all = thesisScenarios(args.thesis);
  const chosen = args.cenarioId === null ? all : all.filter((s) => s.id === args.cenarioId);
  if (chosen.length === 0) throw new Error('Cenário não encontrado.');
  const scenarios: ExportedScenario[] = await Promise.all(
    chosen.map(async (s) => {
      const [result, exported] = await Promise.all([
        engine('scenario', { data: s.data, property: args.property, macro: args.macro }),
        engine('analysis-export', { data: s.data, property: args.property, macro: args.macro }),
      ]);
      return { nome: s.nome, data: s.data, result, analise: exported.analise };
    }),
  );
  return thesisDocument({ property: args.property, imovel: args.imovel, thesis: args.thesis, macro: args.macro, scenarios });
}

/** "JSON" of the thesis frame: one scenario, or all of them in one file. */
export function exportThesisJson(args: ThesisJsonExport): Promise<SaveOutcome> {
  return reported(async () => {
    const doc = await thesisJsonDocument(args);
    const nome = args.cenarioId === null ? null : (thesisScenarios(args.thesis).find((s) => s.id === args.cenarioId)?.nome ?? '');
    const teseName = typeof args.thesis.name === 'string' ? args.thesis.name : '';
    return saveJson(doc, fileNames.thesisJson(args.imovel, teseName, nome));
  });
}

export interface PortfolioJsonExport {
  portfolio: JsonObject & { nome?: unknown; itens?: unknown };
  answer: PortfolioResult;
  properties: SavedPropertyEntry[];
  macro: MacroSnapshot | null;
  engine?: EngineCall;
}

/** The scenario data behind an item key "<savedId>:<teseId>:<cenarioId>". */
export function portfolioItemScenario(key: string, properties: readonly SavedPropertyEntry[]): { data: TeseData; property: SavedPropertyEntry } | null {
  const parts = key.split(':');
  const cenarioId = parts.pop() ?? '';
  const teseId = parts.pop() ?? '';
  const savedId = parts.join(':');
  const property = properties.find((p) => p.id === savedId);
  if (!property) return null;
  const teses = obj(obj(property.scenario).detalhamento).teses;
  const tese = (Array.isArray(teses) ? teses.map(obj) : []).find((t) => t.id === teseId);
  if (!tese) return null;
  const scenario = thesisScenarios(tese).find((s) => s.id === cenarioId) ?? thesisScenarios(tese)[0]!;
  return { data: scenario.data, property };
}

export async function portfolioJsonDocument(args: PortfolioJsonExport) {
  const engine = engineOr(args.engine);
  const items: PortfolioItemExport[] = [];
  for (const item of args.answer.items) {
    const found = portfolioItemScenario(item.key, args.properties);
    if (!found) continue;
    const result = await engine('scenario', {
      data: found.data,
      property: found.property,
      macro: args.macro,
      include: { statements: [] },
    });
    items.push({ nome: item.nome, offset: item.offset, data: found.data, result });
  }
  return portfolioDocument({ portfolio: args.portfolio, answer: args.answer, items, macro: args.macro });
}

/** "JSON" of the portfolio: config, consolidated figures, each thesis and the single CRI. */
export function exportPortfolioJson(args: PortfolioJsonExport): Promise<SaveOutcome> {
  return reported(async () => {
    const nome = typeof args.portfolio.nome === 'string' ? args.portfolio.nome : '';
    return saveJson(await portfolioJsonDocument(args), fileNames.portfolioJson(nome));
  });
}
