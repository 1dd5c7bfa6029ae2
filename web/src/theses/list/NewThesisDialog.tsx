import { useState } from 'react';
import { Dialog } from '../../common/Dialog';
import { thesisKinds, type ThesisKindKey } from '../model/theses';

/** "Nova tese": the kind of the thesis to create, the first one preselected. */
export function NewThesisDialog({ onChoose, onCancel }: { onChoose: (kind: ThesisKindKey) => void; onCancel: () => void }) {
  const [kind, setKind] = useState<ThesisKindKey>(thesisKinds[0].key);
  return (
    <Dialog label="Nova tese" onCancel={onCancel}>
        <p>Escolha o tipo de tese para este imóvel.</p>
        <div className="teses-kinds" role="radiogroup" aria-label="Tipo de tese">
          {thesisKinds.map((k) => (
            <label key={k.key} className={`teses-kind${kind === k.key ? ' is-active' : ''}`}>
              <input type="radio" name="tese-kind" checked={kind === k.key} onChange={() => setKind(k.key)} />
              {k.label}
            </label>
          ))}
        </div>
        <div className="orv-dialog-actions">
          <button type="button" className="btn-primary" onClick={() => onChoose(kind)}>
            OK
          </button>
          <button type="button" className="btn-ghost" onClick={onCancel}>
            Cancelar
          </button>
        </div>
    </Dialog>
  );
}
