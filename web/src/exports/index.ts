export {
  exportPortfolioJson,
  exportPortfolioStatement,
  exportThesisJson,
  exportThesisStatement,
  portfolioItemScenario,
  thesisScenarios,
  type PortfolioJsonExport,
  type PortfolioStatementExport,
  type ThesisJsonExport,
  type ThesisStatementExport,
} from './exports';
export { ExportError, useExportAction, type ExportAction } from './useExportAction';
export { ThesisJsonDialog } from './ThesisJsonDialog';
export type { SaveOutcome } from './save';
