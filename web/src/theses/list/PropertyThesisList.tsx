import { useState } from 'react';
import { ConfirmDialog } from '../../common/ConfirmDialog';
import type { JsonObject } from '../engine/types';
import { createThesis, removeThesis, shortDate, thesesOf } from '../model/theses';
import { currentTheses, openThesis, setTheses } from './actions';
import { NewThesisDialog } from './NewThesisDialog';

/** The theses of one saved property, with "Adicionar tese" and removal. */
export function PropertyThesisList({ savedId, record, onBack }: { savedId: string; record: unknown; onBack?: () => void }) {
  const teses = thesesOf(record);
  const [adding, setAdding] = useState(false);
  const [removing, setRemoving] = useState<JsonObject | null>(null);
  const cancelAdd = () => setAdding(false);
  const cancelRemove = () => setRemoving(null);

  const add = (kind: Parameters<typeof createThesis>[1]) => {
    const { teses: next, thesis } = createThesis(currentTheses(savedId), kind);
    setTheses(savedId, next);
    setAdding(false);
    openThesis(savedId, thesis.id as string);
  };

  return (
    <section className="teses-property">
      <header className="teses-property-head">
        {onBack && (
          <button type="button" className="btn-ghost" onClick={onBack}>
            ← Todas as teses
          </button>
        )}
        <h3>Teses{teses.length > 0 ? ` · ${teses.length}` : ''}</h3>
        <button type="button" className="btn-primary" onClick={() => setAdding(true)}>
          Adicionar tese
        </button>
      </header>
      {teses.length === 0 ? (
        <div className="teses-empty">
          <strong>Nenhuma tese neste imóvel</strong>
          <span>Uma tese é a estruturação financeira sobre o imóvel (terreno, obras e curva de obra).</span>
          <button type="button" className="btn-primary" onClick={() => setAdding(true)}>
            Adicionar a primeira tese
          </button>
        </div>
      ) : (
        <ul className="teses-property-list">
          {teses.map((t) => (
            <li key={String(t.id)} onDoubleClick={() => openThesis(savedId, String(t.id))}>
              <button type="button" className="teses-property-open" onClick={() => openThesis(savedId, String(t.id))}>
                <strong>{typeof t.name === 'string' && t.name ? t.name : 'Tese'}</strong>
                <span>criada em {shortDate(t.created_at)}</span>
              </button>
              <button type="button" className="icon-btn" title="Remover tese" aria-label="Remover tese" onClick={() => setRemoving(t)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {adding && <NewThesisDialog onChoose={add} onCancel={cancelAdd} />}
      {removing && (
        <ConfirmDialog
          title="Remover tese"
          confirmLabel="Remover"
          onCancel={cancelRemove}
          onConfirm={() => {
            setTheses(savedId, removeThesis(currentTheses(savedId), String(removing.id)));
            setRemoving(null);
          }}
        >
          Remover a tese "{String(removing.name ?? '')}" deste imóvel?
        </ConfirmDialog>
      )}
    </section>
  );
}
