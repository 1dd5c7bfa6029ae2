import { round2 } from '../common/round';
import { workspaceTabs } from './store/workspaceTabsStore';
import { NumberField, TextField } from '../common/fields';
import type { Comercial, Json } from './record/shape';
import { propertyAbl, propertyLandArea } from './record/derived';
import { NUMBER_LIMITS } from '../common/numericTyping';

/** Price per m² and back; the stored price is rounded to cents. */
export function perM2(price: number | null | undefined, area: number | null): number | null {
  return typeof price === 'number' && area ? round2(price / area) : null;
}

export function priceFromM2(value: number | null, area: number | null): number | null {
  return value === null || !area ? null : round2(value * area);
}

export function ComercialEditor({ record }: { record: Json }) {
  const d = (record.detalhamento as { comercial?: Comercial } | undefined) ?? {};
  const comercial = d.comercial ?? {};
  const land = propertyLandArea(record);
  const abl = propertyAbl(record);
  const merge = (change: Partial<Comercial>) =>
    workspaceTabs.updateActiveField('detalhamento.comercial', { ...comercial, ...change });
  const set = (path: string) => (v: number | null) => workspaceTabs.updateActiveField(`detalhamento.${path}`, v);

  return (
    <div className="editor-pane editor-grid editor-grid--two">
      <label className="field">
        <span>Tamanho do terreno (m²)</span>
        <NumberField minDecimals={0} value={land} onChange={set('area_manual_m2')} />
      </label>
      <label className="field">
        <span>Área bruta locável (m²)</span>
        <NumberField minDecimals={0} value={abl} onChange={set('built_area_total_m2')} />
      </label>
      <label className="field">
        <span>Preço pedido de venda</span>
        <NumberField value={comercial.asking_sale_price} max={NUMBER_LIMITS.money} placeholder="Sem preço" onChange={(v) => merge({ asking_sale_price: v })} />
      </label>
      <label className="field">
        <span>Venda · R$/m² terreno</span>
        <NumberField
          value={perM2(comercial.asking_sale_price, land)}
          max={NUMBER_LIMITS.perM2}
          disabled={!land}
          placeholder={land ? undefined : 'defina o terreno'}
          onChange={(v) => merge({ asking_sale_price: priceFromM2(v, land) })}
        />
      </label>
      <label className="field">
        <span>Preço pedido de locação</span>
        <NumberField value={comercial.asking_rent_price} max={NUMBER_LIMITS.money} placeholder="Sem preço" onChange={(v) => merge({ asking_rent_price: v })} />
      </label>
      <label className="field">
        <span>Locação · R$/m² ABL</span>
        <NumberField
          value={perM2(comercial.asking_rent_price, abl)}
          max={NUMBER_LIMITS.perM2}
          disabled={!abl}
          placeholder={abl ? undefined : 'defina a ABL'}
          onChange={(v) => merge({ asking_rent_price: priceFromM2(v, abl) })}
        />
      </label>
      <label className="field">
        <span>Proprietário do imóvel</span>
        <TextField upper value={comercial.owner_name} placeholder="Quem é o proprietário" onChange={(v) => merge({ owner_name: v })} />
      </label>
      <label className="field field--wide">
        <span>Observação (comercial)</span>
        <textarea
          className="field-input"
          placeholder="Observações comerciais — texto livre…"
          value={comercial.notes ?? ''}
          onChange={(e) => merge({ notes: e.target.value === '' ? null : e.target.value })}
        />
      </label>
    </div>
  );
}
