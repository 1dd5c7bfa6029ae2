import { Dialog } from '../common/Dialog';

/** "Gerar JSON da tese": every scenario in one file, or one of them. Only shown with 2+ scenarios. */
export function ThesisJsonDialog(props: {
  scenarios: { id: string; nome: string }[];
  /** null: every scenario. */
  onPick: (cenarioId: string | null) => void;
  onCancel: () => void;
}) {
  const { scenarios, onPick, onCancel } = props;
  return (
    <Dialog label="Gerar JSON da tese" onCancel={onCancel}>
      <p>
        Vem tudo da tese (inputs + resultados + análise) e o imóvel. Para alimentar uma IA, use Todos os cenários (1
        arquivo).
      </p>
      <div className="orv-dialog-actions">
        <button type="button" className="btn-primary" onClick={() => onPick(null)}>
          Todos os cenários (1 arquivo)
        </button>
      </div>
      <p>ou um cenário só:</p>
      <div className="orv-dialog-actions">
        {scenarios.map((s) => (
          <button key={s.id} type="button" className="btn-ghost" onClick={() => onPick(s.id)}>
            {s.nome}
          </button>
        ))}
      </div>
      <div className="orv-dialog-actions">
        <button type="button" className="btn-ghost" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </Dialog>
  );
}
