import type { ScenarioSlot } from '../theses/editors/inputPanel';
import { area, assetView, money, perM2, rent, term } from './model/asset';

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="int-figure">
      <span>{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

/** "Ativo": the land, the works item by item and the lease of the focused scenario. */
export function AssetTab({ slot, land }: { slot: ScenarioSlot | undefined; land: number | null }) {
  if (!slot?.result || !slot.normalized) {
    return <p className="view-empty">{slot && !slot.error && !slot.result ? 'Calculando…' : 'Sem dados para este cenário.'}</p>;
  }
  const v = assetView(slot.normalized, slot.result, land);
  return (
    <div className="int-asset">
      <section className="int-card">
        <h3>Terreno</h3>
        <div className="int-figures">
          <Figure label="Área do terreno" value={area(v.areaTerreno)} />
          <Figure label="Valor do terreno" value={money(v.valorTerreno)} />
          <Figure label="R$/m² terreno" value={perM2(v.terrenoM2)} />
        </div>
      </section>
      <section className="int-card">
        <h3>Obra · galpões e pátios</h3>
        {v.items.length === 0 ? (
          <p className="int-muted">Sem galpões/pátios neste cenário.</p>
        ) : (
          <table className="int-table">
            <thead>
              <tr>
                <th>Item</th>
                <th>ABL</th>
                <th>Custo obra</th>
                <th>R$/m²</th>
                <th>Aluguel/m²·mês</th>
                <th>Obra</th>
                <th>Contrato</th>
              </tr>
            </thead>
            <tbody>
              {v.items.map((i, k) => (
                <tr key={`${i.kind}:${k}`}>
                  <th scope="row">
                    {i.nome} <small>{i.kind}</small>
                  </th>
                  <td>{area(i.abl)}</td>
                  <td>{money(i.custo)}</td>
                  <td>{perM2(i.custoM2)}</td>
                  <td>{rent(i.aluguel)}</td>
                  <td>{term(i.obra)}</td>
                  <td>{term(i.contrato)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <th scope="row">Total</th>
                <td>{area(v.total.abl)}</td>
                <td>{money(v.total.custo)}</td>
                <td>{perM2(v.total.custoM2)}</td>
                <td>{rent(v.total.aluguel)}</td>
                <td />
                <td />
              </tr>
            </tfoot>
          </table>
        )}
        <div className="int-figures">
          <Figure label="ABL galpões" value={area(v.ablGalpoes)} />
          <Figure label="ABL pátios" value={area(v.ablPatios)} />
          <Figure label="CAPEX total" value={money(v.capex)} />
        </div>
      </section>
      <section className="int-card">
        <h3>Locação</h3>
        <div className="int-figures">
          <Figure label="NOI mensal" value={money(v.noiMensal)} />
          <Figure label="NOI anual (regime)" value={money(v.noiAnual)} />
          <Figure label="Aluguel R$/m² (galpão)" value={rent(v.aluguelGalpao)} />
          <Figure label="ABL locável" value={area(v.ablLocavel)} />
        </div>
      </section>
    </div>
  );
}
