import '../panels.css';
import { round2 } from '../../../common/round';
import type { Indexacao, JsonObject, ScenarioResult } from '../../engine/types';
import type { InputPanelProps, ScenarioSlot } from '../inputPanel';
import { num, patchGroup, storedGroup, str } from '../groupPatch';
import { Field, IndexEditor, NumberField, ScenarioGrid, Segmented, Switch, money, type GridRow } from '../kit';
import { NUMBER_LIMITS } from '../../../common/numericTyping';

/** Switching the existing debt's index on starts at IPCA, following the current value, no spread. */
export const RETROFIT_INDEXACAO: Indexacao = { indexer: 'ipca', mode: 'atualizando', spread: 0, manual_rate: null, locked_rate: null };

/** "Aquisição total no take-out": both payments the engine worked out, added to the cent. */
export function aquisicaoTotal(retro: ScenarioResult['flux']['retro'] | undefined): number | null {
  return retro ? round2(retro.pagamentoDono + retro.criPayoff) : null;
}

const retrofitOf = (slot: ScenarioSlot): JsonObject | null => slot.normalized?.data.retrofit ?? null;

export function RetrofitPanel(props: InputPanelProps) {
  const { scenarios, focus, writeGroup } = props;
  const write = (i: number, change: JsonObject) => {
    const slot = scenarios[i];
    if (slot) writeGroup(i, 'retrofit', patchGroup(slot, 'retrofit', change));
  };
  const stored = (slot: ScenarioSlot, key: string) => num(storedGroup(slot, 'retrofit')[key]);
  const rows: GridRow[] = [
    {
      label: 'Valor atual do imóvel',
      kind: 'money',
      read: (s) => stored(s, 'valor_imovel'),
      placeholder: () => 0,
      write: (i, v) => write(i, { valor_imovel: v }),
    },
    {
      label: 'CRI em andamento (hoje)',
      kind: 'money',
      read: (s) => stored(s, 'cri_saldo'),
      placeholder: () => 0,
      write: (i, v) => write(i, { cri_saldo: v }),
    },
  ];
  const slot = scenarios[focus];
  return (
    <div className="ed-panel tp-panel" data-panel="retrofit">
      <p className="hint">
        Aquisição de imóvel existente com CRI em andamento. No take-out o fluxo paga o proprietário (valor − CRI) e quita o saldo do
        CRI. Zere o Terreno se a aquisição vem toda daqui.
      </p>
      <ScenarioGrid scenarios={scenarios} rows={rows} focus={focus} caption="Retrofit · por cenário" />
      {slot && <FocusedRetrofit slot={slot} write={(change) => write(focus, change)} />}
    </div>
  );
}

function FocusedRetrofit({ slot, write }: { slot: ScenarioSlot; write: (change: JsonObject) => void }) {
  const stored = storedGroup(slot, 'retrofit');
  const normalized = retrofitOf(slot);
  const pick = (key: string): unknown => stored[key] ?? normalized?.[key];
  const indexacao = (stored.cri_indexacao === undefined ? normalized?.cri_indexacao : stored.cri_indexacao) as Indexacao | null | undefined;
  const modo = str(pick('cri_modo')) === 'parcelas' ? 'parcelas' : 'acumula';
  const periodicidade = str(pick('cri_parcela_periodicidade')) === 'anual' ? 'anual' : 'mensal';
  const base = str(pick('pagamento_dono_base')) === 'acumulado' ? 'acumulado' : 'hoje';
  // An inactive retrofit (no value, no balance) has nothing to pay.
  const retro = slot.result?.flux.retro.ativo ? slot.result.flux.retro : undefined;
  const takeOut = num(slot.normalized?.data.equity.take_out_mes);

  return (
    <section className="tp-focus" aria-label={`Retrofit · ${slot.nome}`}>
      <h3 className="tp-title">
        Cenário em foco · <span className={`tp-scn scn-${slot.cor}`}>{slot.nome}</span>
      </h3>
      <div className="ed-section">
        <Switch label="Indexação do CRI em andamento" checked={!!indexacao} onChange={(on) => write({ cri_indexacao: on ? RETROFIT_INDEXACAO : null })} />
        {indexacao ? (
          <IndexEditor label={`Retrofit · ${slot.nome} · Indexação do CRI`} value={indexacao} onChange={(next) => write({ cri_indexacao: next })} />
        ) : (
          <p className="hint">Travado — o saldo fica fixo (sem correção) até o take-out.</p>
        )}
      </div>
      <div className="ed-section">
        <Segmented<'acumula' | 'parcelas'>
          label="Modo do CRI em andamento"
          value={modo}
          options={[
            { value: 'acumula', label: 'Acumula até o take-out' },
            { value: 'parcelas', label: 'Pagamento das parcelas ativo' },
          ]}
          onChange={(v) => write({ cri_modo: v })}
        />
        <p className="hint">
          {modo === 'acumula'
            ? 'O saldo só acumula a indexação e é quitado inteiro no take-out.'
            : 'O imóvel segue pagando as parcelas mês a mês (abatem o saldo); o remanescente é quitado no take-out.'}
        </p>
        {modo === 'parcelas' && (
          <div className="tp-row">
            <Field label="Parcela que o imóvel já paga">
              <NumberField
                label={`Retrofit · ${slot.nome} · Parcela`}
                value={num(stored.cri_parcela_valor)}
                placeholder="0"
                max={NUMBER_LIMITS.money}
                onChange={(v) => write({ cri_parcela_valor: v })}
              />
            </Field>
            <Segmented<'mensal' | 'anual'>
              label="Periodicidade da parcela"
              value={periodicidade}
              options={[
                { value: 'mensal', label: 'Mensal' },
                { value: 'anual', label: 'Anual' },
              ]}
              onChange={(v) => write({ cri_parcela_periodicidade: v })}
            />
          </div>
        )}
      </div>
      <div className="ed-section">
        <div className="ed-section-title">Pagamento ao proprietário</div>
        <Segmented<'hoje' | 'acumulado'>
          label="Base do pagamento ao proprietário"
          value={base}
          options={[
            { value: 'hoje', label: 'Valor − CRI de hoje' },
            { value: 'acumulado', label: 'Valor − CRI no take-out' },
          ]}
          onChange={(v) => write({ pagamento_dono_base: v })}
        />
        <p className="hint">
          {base === 'hoje'
            ? 'Fixo: o dono trava o preço hoje; a indexação do CRI vira custo do deal.'
            : 'O dono absorve a indexação: pagamento ao dono + quitação = valor do imóvel.'}
        </p>
      </div>
      <dl className="tp-figures">
        <dt>Pagamento ao proprietário</dt>
        <dd>{retro ? `R$ ${money(retro.pagamentoDono)}` : '—'}</dd>
        <dt>{`Quitação do CRI no take-out (mês ${takeOut ?? 0})`}</dt>
        <dd>{retro ? `R$ ${money(retro.criPayoff)}` : '—'}</dd>
        <dt>Aquisição total no take-out</dt>
        <dd>{retro ? `R$ ${money(aquisicaoTotal(retro))}` : '—'}</dd>
      </dl>
    </section>
  );
}
