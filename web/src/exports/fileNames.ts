// Names of the exported files: readable in a folder listing and safe on every file system.

/** Letters (any alphabet), digits, "_" and "-" survive; any other run becomes one "_". */
export function fileSlug(text: string | null | undefined): string {
  const slug = (text ?? '')
    .replace(/[^\p{L}\p{N}_-]+/gu, '_')
    .replace(/_+/g, '_')
    .replace(/^_+|_+$/g, '')
    .toLowerCase();
  return slug || 'arquivo';
}

const two = (n: number): string => String(n).padStart(2, '0');

/** Local time as YYYY-MM-DD_HH-MM. */
export function fileStamp(now: Date = new Date()): string {
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}_${two(now.getHours())}-${two(now.getMinutes())}`;
}

export type StatementViewName = 'equity' | 'cri';

export const fileNames = {
  thesisStatement: (view: StatementViewName, imovel: string, cenario: string, stamp = fileStamp()) =>
    `fluxo_caixa_${view}_${fileSlug(imovel)}_${fileSlug(cenario)}_${stamp}.xlsx`,
  portfolioStatement: (view: StatementViewName, portfolio: string, stamp = fileStamp()) =>
    `fluxo_consolidado_${view}_${fileSlug(portfolio)}_${stamp}.xlsx`,
  /** `cenario` null: every scenario in one file. */
  thesisJson: (imovel: string, tese: string, cenario: string | null, stamp = fileStamp()) =>
    `${fileSlug(imovel)}_tese_${fileSlug(tese)}_${cenario === null ? 'TODOS' : fileSlug(cenario)}_${stamp}.json`,
  portfolioJson: (portfolio: string, stamp = fileStamp()) => `multitese_${fileSlug(portfolio)}_${stamp}.json`,
};
