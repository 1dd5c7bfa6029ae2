// Recalculates workbooks with a real spreadsheet (LibreOffice, headless) so tests can compare
// what a user's spreadsheet shows with the numbers the application wrote.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// LibreOffice keeps the cached results of an .xlsx unless told to recalculate on load.
const RECALC_ALWAYS = `<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
`;

/** Opens every file in LibreOffice, recalculates and saves it as .xlsx under outDir (same names). */
export function recalculateWorkbooks(files, outDir) {
  const profile = mkdtempSync(join(tmpdir(), 'orv-lo-profile-'));
  mkdirSync(join(profile, 'user'), { recursive: true });
  writeFileSync(join(profile, 'user', 'registrymodifications.xcu'), RECALC_ALWAYS);
  execFileSync('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--norestore', '--convert-to', 'xlsx', '--outdir', outDir, ...files], {
    stdio: 'pipe',
    timeout: 240_000,
  });
}

/** Formula cell address → cached result, for one sheet of an .xlsx file. */
export async function formulaResults(file, sheetName) {
  const ExcelJS = (await import('exceljs')).default;
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(readFileSync(file));
  const out = new Map();
  const ws = sheetName ? wb.getWorksheet(sheetName) : wb.worksheets[0];
  ws?.eachRow((row) =>
    row.eachCell((cell) => {
      const v = cell.value;
      // exceljs reads a cached <v>0</v> back as no result.
      if (v && typeof v === 'object' && 'formula' in v) out.set(cell.address, typeof v.result === 'number' ? v.result : 0);
    }),
  );
  return out;
}
