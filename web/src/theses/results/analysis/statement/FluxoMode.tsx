import { useMemo, useState } from 'react';
import { PanelBoundary } from '../../../../common/PanelBoundary';
import { ExportError, exportThesisStatement, useExportAction } from '../../../../exports';
import { propertyDisplayName } from '../../../../properties/record/derived';
import type { ScenarioSlot } from '../../../editors/inputPanel';
import type { MacroSnapshot, PropertyInput, PropertyRecord, Statement, StatementView } from '../../../engine/types';
import { money, mult, num } from '../figureText';
import { useEngineAnswer } from '../useEngineAnswer';
import { PremisesPane } from './PremisesPane';
import { StatementTable } from './StatementTable';

const EXPLANATION: Record<StatementView, string> = {
  equity:
    'Movimentação de caixa do projeto na ótica do equity: custos de implantação (−), financiamento do CRI, operação e a saída no take-out. Σ Entradas − Σ Saídas = Caixa do mês; o acumulado é a posição de caixa.',
  cri: 'Vida inteira do CRI (não considera venda): liberação e serviço da dívida vs. NOI. Caixa operacional = NOI − serviço; DSCR e saldo devedor acompanham a cobertura ao longo do prazo.',
};

/** "Fluxo de Caixa": the itemised statement of the scenario shown, in either view. */
export function FluxoMode(props: { slot: ScenarioSlot; property: PropertyInput; record: PropertyRecord; macro: MacroSnapshot | null }) {
  const { slot, property, record, macro } = props;
  const [view, setView] = useState<StatementView>('equity');
  // Only the view on screen: the other is most of an answer's size.
  const request = useMemo(() => ({ data: slot.data, property, macro, include: { statements: [view] } }), [slot.data, property, macro, view]);
  const answer = useEngineAnswer('scenario', request);
  const result = answer.value;
  const statement = result?.statement[view] ?? null;
  // The table stays mounted while the other view is computed: remounting it measures the page
  // again, which cost more than drawing the new lines.
  const [kept, setKept] = useState<Statement | null>(null);
  if (statement && statement !== kept) setKept(statement);
  const table = statement ?? kept;
  const xlsx = useExportAction();
  const exportShown = () => {
    if (!statement || !result) return;
    xlsx.run(() =>
      exportThesisStatement({ statement, view, result, property, macro, imovel: propertyDisplayName(record, 'imovel'), cenario: slot.nome }),
    );
  };

  const figures: { label: string; text: string }[] =
    view === 'equity'
      ? [
          { label: 'TIR cash-on-cash', text: result?.equityReturns.tirSponsor != null ? `${num(result.equityReturns.tirSponsor, 1)}%` : '—' },
          { label: 'MOIC', text: mult(result?.equityReturns.moicSponsor) },
          { label: 'Caixa acum. (fim)', text: money(statement?.totals.acum) },
          { label: 'Take-out', text: statement ? `mês ${statement.horizon}` : '—' },
        ]
      : [
          { label: 'DSCR mín.', text: mult(result?.criLifeDscrMin) },
          { label: 'DSCR médio', text: mult(result?.criLifeDscrMedio) },
          { label: 'Break-even', text: result?.breakEvenMes != null ? `mês ${result.breakEvenMes}` : '—' },
          { label: 'Prazo', text: statement ? `${statement.horizon} meses` : '—' },
        ];

  return (
    <div className="fluxo-mode">
      <div className="fluxo-main">
        <div className="fluxo-top">
          <div className="seg-toggle" role="group" aria-label="Visão do fluxo">
            {(['equity', 'cri'] as const).map((v) => (
              <button key={v} type="button" aria-pressed={view === v} className={view === v ? 'is-on' : undefined} onClick={() => setView(v)}>
                {v === 'equity' ? 'Tese Equity' : 'Tese CRI'}
              </button>
            ))}
          </div>
          <dl className="analysis-figures fluxo-figures">
            {figures.map((f) => (
              <div key={f.label} className="analysis-figure">
                <dt>{f.label}</dt>
                <dd>{f.text}</dd>
              </div>
            ))}
          </dl>
          <button type="button" className="analysis-action" disabled={!statement || xlsx.busy} onClick={exportShown}>
            Exportar Excel (CSV)
          </button>
          <ExportError action={xlsx} />
        </div>
        <p className="analysis-note">{EXPLANATION[view]}</p>
        {answer.error && <p className="thesis-error">{answer.error}</p>}
        <PanelBoundary>
          {table ? (
            <div className={`fluxo-table${statement ? '' : ' is-stale'}`} aria-busy={!statement}>
              <StatementTable statement={table} />
              <ul className="fluxo-memo" aria-label="Memorando">
                {table.memo.map((m, i) => (
                  <li key={`${i}:${m.label}`}>
                    {m.label}: {money(m.valor)}
                  </li>
                ))}
              </ul>
            </div>
          ) : (
            !answer.error && <p className="analysis-note">Calculando…</p>
          )}
        </PanelBoundary>
      </div>
      <PanelBoundary>
        <PremisesPane slot={slot} result={result} record={record} macro={macro} />
      </PanelBoundary>
    </div>
  );
}
