import { useEffect, useState } from 'react';
import { propertyDisplayName } from '../properties/record/derived';
import type { SavedProperty } from '../platform/platformApi';
import type { WorkspaceTab } from '../properties/store/workspaceTabsStore';

export function tabLabel(tab: WorkspaceTab): string {
  const typed = (tab.scenario.detalhamento as { terrain_name?: unknown } | undefined)?.terrain_name;
  return (typeof typed === 'string' && typed.trim()) || tab.name;
}

/** A saved property already carries this name (compared trimmed, ignoring case). */
export function hasDuplicateName(name: string, saved: readonly SavedProperty[], exceptId: string | null): boolean {
  const wanted = name.trim().toLowerCase();
  return saved.some((p) => p.id !== exceptId && propertyDisplayName(p.scenario, p.name).trim().toLowerCase() === wanted);
}

export function CloseTabDialog(props: {
  tab: WorkspaceTab;
  saved: readonly SavedProperty[];
  onSave: () => void;
  onDiscard: () => void;
  onCancel: () => void;
}) {
  const { tab, saved, onSave, onDiscard, onCancel } = props;
  const [error, setError] = useState<string | null>(null);
  const isNew = tab.savedId === null;
  const name = tabLabel(tab);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCancel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onCancel]);

  const save = () => {
    try {
      onSave();
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : 'Erro ao salvar o imóvel.');
    }
  };

  return (
    <div className="orv-dialog-backdrop" role="presentation">
      <div className="orv-dialog" role="dialog" aria-modal="true" aria-labelledby="close-tab-title">
        <h2 id="close-tab-title">{isNew ? '● Salvar este imóvel?' : '● Mudanças não salvas'}</h2>
        {isNew ? (
          <>
            <p>Você está fechando o imóvel "{name}", que ainda não foi salvo na sua base.</p>
            {hasDuplicateName(name, saved, null) && (
              <p className="orv-dialog-warning">
                Já existe um imóvel chamado "{name}" na sua base. Se salvar, ficarão dois imóveis com o mesmo nome.
              </p>
            )}
            <p>O que deseja fazer?</p>
          </>
        ) : (
          <>
            <p>O imóvel "{name}" tem alterações que ainda não foram salvas.</p>
            <p>O que deseja fazer antes de fechar?</p>
          </>
        )}
        {error && <p className="orv-dialog-error">{error}</p>}
        <div className="orv-dialog-actions">
          <button type="button" className="btn-primary" onClick={save}
            title={isNew ? 'Adiciona à sua base de imóveis e fecha a aba' : 'Persiste as alterações na lista de imóveis salvos e fecha a aba'}>
            {isNew ? 'Salvar imóvel' : 'Salvar e fechar'}
          </button>
          <button type="button" className="btn-danger" onClick={onDiscard}
            title={isNew ? 'Fecha sem salvar — este imóvel novo não será guardado' : 'Descarta as alterações feitas nesta sessão'}>
            {isNew ? 'Descartar imóvel' : 'Fechar sem salvar'}
          </button>
          <button type="button" className="btn-ghost" onClick={onCancel}>
            Cancelar — continuar editando
          </button>
        </div>
      </div>
    </div>
  );
}
