import { useVirtualizer } from '@tanstack/react-virtual';
import { useRef } from 'react';
import type { Statement } from '../../../engine/types';
import { statementCell, statementTotal } from './statementCells';

const LABEL_WIDTH = 230;
const MONTH_WIDTH = 78;
const TOTAL_WIDTH = 92;

/** The statement as lines × months with a "Total" column. Only the month columns in view are
 *  drawn: a 240-month CRI view would otherwise be some 7,000 cells. */
export function StatementTable({ statement }: { statement: Statement }) {
  const scroller = useRef<HTMLDivElement>(null);
  const months = statement.rows.length;
  // The build has no React Compiler; the virtualizer re-renders this component on scroll itself.
  // eslint-disable-next-line react-hooks/incompatible-library
  const columns = useVirtualizer({
    horizontal: true,
    count: months + 1,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => (i === months ? TOTAL_WIDTH : MONTH_WIDTH),
    paddingStart: LABEL_WIDTH,
    overscan: 6,
    // Draw the first months on the first render rather than after measuring the box.
    initialRect: { width: 1200, height: 600 },
  });
  const items = columns.getVirtualItems();
  const width = columns.getTotalSize();

  return (
    <div className="stmt-scroll" ref={scroller} role="table" aria-label="Fluxo de Caixa" aria-colcount={months + 2} aria-rowcount={statement.cols.length + 1}>
      <div className="stmt-row stmt-head" role="row" style={{ width }}>
        <span className="stmt-label" role="columnheader">
          Rubrica · mês →
        </span>
        {items.map((item) => (
          <span
            key={item.key}
            role="columnheader"
            aria-colindex={item.index + 2}
            className={`stmt-cell${item.index === months ? ' stmt-total' : ''}`}
            style={{ left: item.start, width: item.size }}
          >
            {item.index === months ? 'Total' : statement.rows[item.index]?.mes}
          </span>
        ))}
      </div>
      {statement.cols.map((col) => (
        <div key={col.key} className={`stmt-row stmt-group-${col.group}`} role="row" data-line={col.key} style={{ width }}>
          <span className="stmt-label" role="rowheader" title={col.label}>
            {col.label}
          </span>
          {items.map((item) => {
            const cell =
              item.index === months ? statementTotal(col, statement.totals) : statementCell(col.key, statement.rows[item.index]?.v[col.key]);
            return (
              <span
                key={item.key}
                role="cell"
                aria-colindex={item.index + 2}
                className={`stmt-cell${item.index === months ? ' stmt-total' : ''}${cell ? ` tone-${cell.tone}` : ''}`}
                style={{ left: item.start, width: item.size }}
              >
                {cell?.text ?? ''}
              </span>
            );
          })}
        </div>
      ))}
    </div>
  );
}
