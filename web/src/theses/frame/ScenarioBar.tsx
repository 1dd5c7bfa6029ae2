import { useCallback, useState } from 'react';
import { ConfirmDialog } from '../../common/ConfirmDialog';
import { Dialog } from '../../common/Dialog';
import { CB_ID, defaultTarget, MAX_EXTRA_SCENARIOS, pickSource, type ScenarioRef } from '../model/scenarios';

export type ReplaceMode = 'copy' | 'swap';

function ReplaceDialog(props: {
  scenarios: readonly ScenarioRef[];
  focus: number;
  onDone: (mode: ReplaceMode, a: number, b: number) => void;
  onCancel: () => void;
}) {
  const { scenarios, focus, onDone, onCancel } = props;
  const [mode, setMode] = useState<ReplaceMode>('copy');
  const [pair, setPair] = useState({ source: focus, target: defaultTarget(focus) });
  const copy = mode === 'copy';
  const a = scenarios[pair.source]?.nome ?? '';
  const b = scenarios[pair.target]?.nome ?? '';
  return (
    <Dialog label={copy ? 'Substituir cenário' : 'Trocar cenários'} onCancel={onCancel}>
      <div className="scenario-modes" role="group">
        <button type="button" className={`teses-toggle${copy ? ' is-on' : ''}`} aria-pressed={copy} onClick={() => setMode('copy')}>
          Substituir
        </button>
        <button type="button" className={`teses-toggle${!copy ? ' is-on' : ''}`} aria-pressed={!copy} onClick={() => setMode('swap')}>
          Trocar
        </button>
      </div>
      <p>
        {copy
          ? 'Copia os dados de um cenário para outro (ex.: passar o C2 para o CB). O destino é sobrescrito.'
          : 'Troca os dados entre dois cenários — o que está em um vai para o outro.'}
      </p>
      <div className="scenario-pickers">
        <label>
          {copy ? 'Copiar de' : 'Cenário A'}
          <select value={pair.source} onChange={(e) => setPair((p) => pickSource(Number(e.target.value), p.target))}>
            {scenarios.map((s, i) => (
              <option key={s.id} value={i}>
                {s.nome}
              </option>
            ))}
          </select>
        </label>
        <label>
          {copy ? 'Substituir (destino)' : 'Cenário B'}
          <select value={pair.target} onChange={(e) => setPair((p) => ({ ...p, target: Number(e.target.value) }))}>
            {scenarios.map((s, i) => (
              <option key={s.id} value={i} disabled={i === pair.source}>
                {s.nome}
              </option>
            ))}
          </select>
        </label>
      </div>
      <p className="orv-dialog-warning">
        {copy ? `Os dados de ${b} serão substituídos pelos de ${a}.` : `${a} e ${b} trocam de dados.`} Esta ação não tem desfazer.
      </p>
      <div className="orv-dialog-actions">
        <button type="button" className="btn-danger" disabled={pair.source === pair.target} onClick={() => onDone(mode, pair.source, pair.target)}>
          {copy ? 'Substituir' : 'Trocar'}
        </button>
        <button type="button" className="btn-ghost" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </Dialog>
  );
}

/** The scenario chips of the input tabs, with add, remove and copy/swap. */
export function ScenarioBar(props: {
  scenarios: readonly ScenarioRef[];
  focus: number;
  onFocus: (index: number) => void;
  onAdd: (source: number) => void;
  onRemove: (id: string) => void;
  onReplace: (mode: ReplaceMode, a: number, b: number) => void;
}) {
  const { scenarios, focus, onFocus, onAdd, onRemove, onReplace } = props;
  const [choosing, setChoosing] = useState(false);
  const [removing, setRemoving] = useState<ScenarioRef | null>(null);
  const [replacing, setReplacing] = useState(false);
  const close = useCallback(() => {
    setChoosing(false);
    setRemoving(null);
    setReplacing(false);
  }, []);
  const canAdd = scenarios.length < MAX_EXTRA_SCENARIOS + 1;

  return (
    <div className="scenario-bar" role="toolbar" aria-label="Cenários">
      {scenarios.map((s, i) => (
        <span key={s.id} className={`scenario-chip chart-${s.cor}${i === focus ? ' is-focus' : ''}`}>
          <button type="button" className="scenario-chip-name" aria-pressed={i === focus} onClick={() => onFocus(i)}>
            <i className="scenario-dot" />
            {s.nome}
          </button>
          {s.id !== CB_ID && (
            <button type="button" className="scenario-chip-remove" title="remover cenário" aria-label={`remover cenário ${s.nome}`} onClick={() => setRemoving(s)}>
              ×
            </button>
          )}
        </span>
      ))}
      {canAdd && (
        <button
          type="button"
          className="btn-ghost scenario-add"
          title="adicionar cenário (clona o CB)"
          onClick={() => (scenarios.length === 1 ? onAdd(0) : setChoosing(true))}
        >
          + cenário
        </button>
      )}
      {scenarios.length >= 2 && (
        <button
          type="button"
          className="btn-ghost scenario-replace"
          title="substituir: copiar os dados de um cenário para outro (ex.: C2 → CB)"
          onClick={() => setReplacing(true)}
        >
          ⇄ substituir
        </button>
      )}
      {choosing && (
        <Dialog label="Novo cenário" onCancel={close}>
          <p>Copiar os dados de qual cenário? Depois os dois ficam independentes — editar um não altera o outro.</p>
          <div className="orv-dialog-actions">
            {scenarios.map((s, i) => (
              <button
                key={s.id}
                type="button"
                className="btn-primary"
                onClick={() => {
                  close();
                  onAdd(i);
                }}
              >
                {s.nome}
              </button>
            ))}
            <button type="button" className="btn-ghost" onClick={close}>
              Cancelar
            </button>
          </div>
        </Dialog>
      )}
      {removing && (
        <ConfirmDialog
          title={`Excluir o cenário ${removing.nome}?`}
          confirmLabel="Excluir"
          onCancel={close}
          onConfirm={() => {
            const id = removing.id;
            close();
            onRemove(id);
          }}
        >
          Os dados deste cenário serão apagados. Não dá pra desfazer.
        </ConfirmDialog>
      )}
      {replacing && (
        <ReplaceDialog
          scenarios={scenarios}
          focus={focus}
          onCancel={close}
          onDone={(mode, a, b) => {
            close();
            onReplace(mode, a, b);
          }}
        />
      )}
    </div>
  );
}
