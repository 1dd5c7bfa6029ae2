import '../resultado/resultado.css';
import './diferencas.css';
import { useMemo } from 'react';
import type { ScenarioSlot } from '../../editors/inputPanel';
import { differencesTable, type DiffTable } from './differences';

/** "Diferenças entre cenários": only the monitored fields that are not the same everywhere. */
export function DiferencasTab({ slots }: { slots: ScenarioSlot[] }) {
  // Figures still running would show as differences for a moment: wait for every scenario.
  const settled = slots.length < 2 || slots.every((s) => s.result !== null || s.error !== null);
  const table: DiffTable | null = useMemo(
    () => (settled ? differencesTable(slots.map((s) => ({ nome: s.nome, data: s.normalized?.data ?? s.data, result: s.result }))) : null),
    [slots, settled],
  );
  return (
    <div className="res-tab">
      <header className="res-head">
        <h2>Diferenças entre cenários</h2>
        {table?.state === 'rows' && <span className="res-count">{table.countText}</span>}
      </header>
      {!table ? (
        <p className="res-empty">Calculando…</p>
      ) : table.state !== 'rows' ? (
        <p className="res-empty diff-message">{table.message}</p>
      ) : (
        <table className="res-table diff-table">
          <thead>
            <tr>
              <th>Campo</th>
              {slots.map((s) => (
                <th key={s.id} className={`chart-${s.cor}`}>
                  <i className="scenario-dot" /> {s.nome}
                </th>
              ))}
            </tr>
          </thead>
          {table.groups.map((g) => (
            <tbody key={g.title}>
              <tr className="diff-group">
                <th colSpan={slots.length + 1} scope="rowgroup">
                  {g.title}
                </th>
              </tr>
              {g.rows.map((row) => (
                <tr key={row.label} data-row={row.label}>
                  <td>{row.label}</td>
                  {row.cells.map((c, i) => (
                    <td key={slots[i]?.id ?? i} className={c.differs ? 'is-diff' : undefined}>
                      {c.text}
                      {c.delta && <span className={`scn-delta ${c.delta.up ? 'is-up' : 'is-down'}`}>{c.delta.text}</span>}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          ))}
        </table>
      )}
    </div>
  );
}
