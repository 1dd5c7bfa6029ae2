import type { SensitivityGrid } from '../../engine/types';
import { HEATMAP_NO_BASE, heatTint, sensitivityNumber, tintBackground } from './sensitivityView';

/** One sensitivity grid: rows and columns are the stress steps, the zero-step cell outlined. */
export function HeatMap({ grid }: { grid: SensitivityGrid }) {
  const baseRow = grid.rows.indexOf(0);
  const baseCol = grid.cols.indexOf(0);
  return (
    <section className="sens-panel" aria-label={grid.title} data-grid={grid.id}>
      <h4>{grid.title}</h4>
      {grid.base === null ? (
        <p className="sens-empty">{HEATMAP_NO_BASE}</p>
      ) : (
        <>
          <table className="heatmap">
            <thead>
              <tr>
                <th scope="col" className="heatmap-axes">
                  {grid.axes}
                </th>
                {grid.colLabels.map((label) => (
                  <th key={label} scope="col">
                    {label}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {grid.cells.map((row, r) => (
                <tr key={grid.rowLabels[r] ?? r}>
                  <th scope="row">{grid.rowLabels[r]}</th>
                  {row.map((value, c) => (
                    <td
                      key={c}
                      className={r === baseRow && c === baseCol ? 'is-base' : undefined}
                      style={{ background: tintBackground(heatTint(value, grid.base)) }}
                    >
                      {sensitivityNumber(value)}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
          <p className="sens-caption">{grid.caption}</p>
        </>
      )}
    </section>
  );
}
