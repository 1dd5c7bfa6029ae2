import { useState } from 'react';
import { uuidV4 } from '../../../common/ids';
import { NUMBER_LIMITS } from '../../../common/numericTyping';
import type { JsonObject } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { CurveEditor, NumberField, Segmented, SwapFields, TextField, money } from '../kit';
import { normalizedBuilding, num } from '../slots';
import { costItemsOf, newCostItem, outrosRemainder, type CustoItem } from './obrasOps';

/** "Quebra do custo em itens" of the focused scenario's warehouse or yard. */
export function CostItems(
  props: InputPanelProps & { slot: ScenarioSlot; building: JsonObject & { id: string }; ownerWord: 'galpão' | 'pátio'; onChange: (patch: JsonObject) => void },
) {
  const { slot, building, ownerWord, onChange } = props;
  const items = costItemsOf(building);
  const kind = ownerWord === 'galpão' ? 'galpoes' : 'patios';
  const normalizedItems = costItemsOf(normalizedBuilding(slot, kind, building.id));
  const custo = num(building.custo_total) ?? num(normalizedBuilding(slot, kind, building.id)?.custo_total);
  const outros = outrosRemainder(custo, items);
  const [curveOpen, setCurveOpen] = useState<string | null>(null);
  const takeOutMes = num(slot.normalized?.data.equity.take_out_mes);
  const term = slot.result?.cc.prazo ?? 0;

  const writeItems = (next: CustoItem[]) => onChange({ custo_itens: next });
  const patch = (id: string, p: JsonObject) => writeItems(items.map((i) => (i.id === id ? { ...i, ...p } : i)));

  return (
    <div className="ed-sub">
      <div className="sub-title">Quebra do custo em itens</div>
      <p className="hint">
        {`Itens específicos (R$) do custo de obra; o resto vira "Outros". Cada item pode seguir a curva do ${ownerWord} ou ter a própria, e ser pago em permuta.`}
      </p>
      {items.map((item) => {
        const nome = typeof item.nome === 'string' ? item.nome : '';
        const label = `Item ${nome || 'sem nome'}`;
        const seguir = item.seguir_obra !== false;
        const permuta = item.permuta === true;
        return (
          <div key={item.id} className="ed-item">
            <div className="ed-item-row">
              <span className="ed-grow">
                <TextField label={`${label} · Nome`} value={nome || null} placeholder="Novo item" maxLength={80} onChange={(v) => patch(item.id, { nome: v })} />
              </span>
              <span className="ed-money">
                <NumberField label={`${label} · Valor`} value={num(item.valor)} max={NUMBER_LIMITS.money} placeholder="R$" onChange={(v) => patch(item.id, { valor: v })} />
              </span>
              <button
                type="button"
                className={`btn-icon${permuta ? ' is-on' : ''}`}
                aria-pressed={permuta}
                title="pagar este item em permuta"
                onClick={() => patch(item.id, { permuta: !permuta })}
              >
                permuta
              </button>
              <button type="button" className="btn-icon" title="remover item" aria-label={`remover item ${nome}`} onClick={() => writeItems(items.filter((i) => i.id !== item.id))}>
                ×
              </button>
            </div>
            <div className="ed-item-row">
              <span className="ed-label">Desembolso</span>
              <Segmented<'segue' | 'propria'>
                label={`${label} · Desembolso`}
                value={seguir ? 'segue' : 'propria'}
                options={[
                  { value: 'segue', label: `segue o ${ownerWord}` },
                  { value: 'propria', label: 'curva própria' },
                ]}
                onChange={(v) => {
                  patch(item.id, { seguir_obra: v === 'segue' });
                  if (v === 'propria') setCurveOpen(item.id);
                }}
              />
              {!seguir && (
                <button type="button" className="btn-icon" title="distribuição mês a mês" onClick={() => setCurveOpen(curveOpen === item.id ? null : item.id)}>
                  curva
                </button>
              )}
            </div>
            {!seguir && curveOpen === item.id && (
              <CurveEditor
                label={`${label} · Curva`}
                curva={item.curva}
                months={term}
                total={num(item.valor)}
                showDefault={false}
                noTermText="Defina o prazo da obra acima para distribuir o desembolso mês a mês."
                onChange={(curva) => patch(item.id, { curva })}
              />
            )}
            {permuta && (
              <SwapFields
                owner="item"
                label={label}
                stored={item}
                normalized={normalizedItems.find((n) => n.id === item.id) ?? null}
                received={slot.result?.permutaTakeOut.find((p) => p.srcId === item.id)?.valor ?? null}
                takeOutMes={takeOutMes}
                onChange={(p) => patch(item.id, p as JsonObject)}
              />
            )}
          </div>
        );
      })}
      <div className="ed-row">
        <button type="button" className="btn-small" onClick={() => writeItems([...items, newCostItem(uuidV4())])}>
          <span aria-hidden="true">+</span> Item
        </button>
        <span className={`ed-outros${outros < 0 ? ' is-negative' : ''}`}>
          {`Outros R$ ${money(outros)}`}
          {outros < 0 && ' · itens > custo total'}
        </span>
      </div>
    </div>
  );
}
