export function recalculateWorkbooks(files: string[], outDir: string): void;
export function formulaResults(file: string, sheetName?: string): Promise<Map<string, number>>;
