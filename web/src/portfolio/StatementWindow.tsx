import { useState } from 'react';
import { Dialog } from '../common/Dialog';
import { ExportError, exportPortfolioStatement, useExportAction } from '../exports';
import { Segmented } from '../theses/editors/kit';
import type { PortfolioResult, Statement, StatementView } from '../theses/engine/types';
import { cell, money } from './model/format';
import { withReturnedReserves } from './model/statementLines';
import type { Portfolio } from './record/shape';

const SINGLE_NOTE =
  'Custos combinados de cada tese (deslocados) + as linhas de 1 CRI ÚNICO pro projeto todo (liberação/juros/amort/saldo do papel único).';
const SUM_NOTE =
  'Soma o demonstrativo de cada tese, deslocado pelo início — todas as rubricas. Reflete os CRIs individuais (visão portfólio).';

const VIEWS: readonly { value: StatementView; label: string }[] = [
  { value: 'cri', label: 'CRI (vida inteira)' },
  { value: 'equity', label: 'Equity (até a saída)' },
];

/** The statement the window shows: the single CRI's when that structure is computed. */
export function shownStatement(p: Portfolio, result: PortfolioResult, view: StatementView): { statement: Statement | undefined; single: boolean } {
  const single = p.criModo === 'unico' ? result.singleCri : null;
  if (single) {
    const st = single.statement[view];
    return { statement: view === 'equity' ? withReturnedReserves(st, single) : st, single: true };
  }
  return { statement: result.statement[view], single: false };
}

export function StatementWindow({ portfolio, result, onClose }: { portfolio: Portfolio; result: PortfolioResult; onClose: () => void }) {
  const [view, setView] = useState<StatementView>('cri');
  const { statement, single } = shownStatement(portfolio, result, view);
  const xlsx = useExportAction();
  const items = result.items.map((i) => ({ nome: i.nome, offset: i.offset }));
  return (
    <Dialog label="Fluxo de Caixa consolidado" onCancel={onClose} className="pf-statement-window">
      <div className="pf-window-bar">
        <Segmented label="Visão do fluxo" value={view} options={VIEWS} onChange={setView} />
        <button
          type="button"
          className="btn-ghost"
          disabled={!statement || xlsx.busy}
          onClick={() => statement && xlsx.run(() => exportPortfolioStatement({ statement, view, portfolioName: portfolio.nome, items }))}
        >
          Excel
        </button>
        <ExportError action={xlsx} />
        <button type="button" className="btn-ghost" onClick={onClose}>
          Fechar
        </button>
      </div>
      <p className="pf-note">{single ? SINGLE_NOTE : SUM_NOTE}</p>
      {statement ? <StatementTable statement={statement} /> : <p className="pf-empty">Sem demonstrativo.</p>}
    </Dialog>
  );
}

function StatementTable({ statement }: { statement: Statement }) {
  const cols = statement.cols;
  return (
    <>
      <div className="pf-statement-scroll">
        <table className="pf-table pf-statement" data-view={statement.view}>
          <thead>
            <tr>
              <th>Mês</th>
              {cols.map((c) => (
                <th key={c.key} className={`num g-${c.group}`} data-col={c.key}>
                  {c.label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {statement.rows.map((row) => (
              <tr key={row.mes}>
                <td>{row.mes}</td>
                {cols.map((c) => (
                  <td key={c.key} className={`num g-${c.group}`} data-col={c.key}>
                    {cell(row.v[c.key], c.key === 'dscr')}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <td>Total</td>
              {cols.map((c) => (
                <td key={c.key} className="num" data-col={c.key}>
                  {c.stock || c.key === 'dscr' ? '' : cell(statement.totals[c.key])}
                </td>
              ))}
            </tr>
          </tfoot>
        </table>
      </div>
      {statement.memo.length > 0 && (
        <dl className="pf-memo">
          {statement.memo.map((m) => (
            <div key={m.label}>
              <dt>{m.label}</dt>
              <dd>{money(m.valor)}</dd>
            </div>
          ))}
        </dl>
      )}
    </>
  );
}
