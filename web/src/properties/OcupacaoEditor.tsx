import { uuidV4 } from '../common/ids';
import { formatValue } from '../common/format';
import { matchesFolded } from '../common/formatText';
import { workspaceTabs } from './store/workspaceTabsStore';
import { MonthField, NumberField, TextField } from '../common/fields';
import { NUMBER_LIMITS } from '../common/numericTyping';
import type { Detalhamento, Occupation } from './record/shape';

// The company catalogue is not part of the interface yet: the occupant's name is stored on its
// own and `empresa_id` stays null until a catalogue exists to link it.
export function OcupacaoEditor({ d }: { d: Detalhamento }) {
  const list = d.ocupacoes ?? [];
  const write = (next: Occupation[]) => workspaceTabs.updateActiveField('detalhamento.ocupacoes', next);
  const patch = (id: string, change: Partial<Occupation>) => write(list.map((o) => (o.id === id ? { ...o, ...change } : o)));
  const add = () =>
    write([...list, { id: uuidV4(), empresa_nome: null, empresa_id: null, galpao: null, modulo: null, area_m2: null }]);
  const total = list.reduce((sum, o) => sum + (o.area_m2 ?? 0), 0);
  const galpoes = (d.built_areas ?? []).map((g) => g.name?.trim()).filter((n): n is string => !!n);

  return (
    <div className="editor-pane">
      <header className="editor-head">
        <h3>Ocupação{list.length > 0 ? ` · ${list.length}` : ''}</h3>
        <button type="button" className="btn-ghost" onClick={add}>
          Adicionar ocupação
        </button>
      </header>
      {list.length === 0 ? (
        <div className="editor-empty">
          <strong>Sem ocupação registrada</strong>
          <span>Registre quem ocupa o imóvel — empresa, galpão, módulo, área, prazo e valores de locação.</span>
          <button type="button" className="btn-primary" onClick={add}>
            Adicionar a primeira ocupação
          </button>
        </div>
      ) : (
        list.map((o) => (
          <div key={o.id} className="editor-card">
            <div className="editor-card-head">
              <label className="field">
                <span>Empresa ocupante</span>
                <TextField upper value={o.empresa_nome} onChange={(v) => patch(o.id, { empresa_nome: v, empresa_id: null })} />
              </label>
              <button type="button" className="btn-ghost" onClick={() => write(list.filter((x) => x.id !== o.id))}>
                Remover ocupação
              </button>
            </div>
            <div className="editor-grid">
              <label className="field">
                <span>Galpão</span>
                <TextField value={o.galpao} placeholder="ex.: Galpão 1" list={`galpoes-${o.id}`} onChange={(v) => patch(o.id, { galpao: v })} />
                <datalist id={`galpoes-${o.id}`}>
                  {galpoes
                    .filter((n) => matchesFolded([n], o.galpao ?? ''))
                    .map((n) => (
                      <option key={n} value={n} />
                    ))}
                </datalist>
              </label>
              <label className="field">
                <span>Módulo</span>
                <TextField value={o.modulo} placeholder="ex.: Módulo A" onChange={(v) => patch(o.id, { modulo: v })} />
              </label>
              <label className="field">
                <span>Área (m²)</span>
                <NumberField minDecimals={0} value={o.area_m2} onChange={(v) => patch(o.id, { area_m2: v })} />
              </label>
              <label className="field">
                <span>Prazo contratual</span>
                <MonthField value={o.prazo_contratual} onChange={(v) => patch(o.id, { prazo_contratual: v })} />
              </label>
              <label className="field">
                <span>Locação início (R$/mês)</span>
                <NumberField minDecimals={0} max={NUMBER_LIMITS.money} value={o.valor_locacao_inicio} onChange={(v) => patch(o.id, { valor_locacao_inicio: v })} />
              </label>
              <label className="field">
                <span>Locação atual (R$/mês)</span>
                <NumberField minDecimals={0} max={NUMBER_LIMITS.money} value={o.valor_locacao_atual} onChange={(v) => patch(o.id, { valor_locacao_atual: v })} />
              </label>
              <label className="field">
                <span>Valor observado em</span>
                <MonthField value={o.valor_locacao_data} onChange={(v) => patch(o.id, { valor_locacao_data: v })} />
              </label>
            </div>
          </div>
        ))
      )}
      {total > 0 && (
        <footer className="editor-foot">
          Área ocupada total <strong>{formatValue(total, 0)} m²</strong>
        </footer>
      )}
    </div>
  );
}
