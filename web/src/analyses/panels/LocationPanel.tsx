import { cacheData, type Write } from '../cache';
import { shown, type LocationFacts } from '../locationFacts';
import { analyses } from '../runAnalyses';
import { useStatus, useTabRun } from './useTabRun';

const int = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });
const brl = new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL', maximumFractionDigits: 0, minimumFractionDigits: 0 });

function Value({ v, children }: { v: { manual: boolean }; children: React.ReactNode }) {
  return v.manual ? (
    <span className="an-manual" title="Sobrescrito manualmente">
      {children} <small>manual</small>
    </span>
  ) : (
    <>{children}</>
  );
}

function Line({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="an-kv">
      <span>{label}</span>
      <strong>{children}</strong>
    </div>
  );
}

export function LocationPanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const data = cacheData<LocationFacts>(record, 'analise');
  const { running, error } = useStatus('analise');
  useTabRun('analise', record, write, analyses.runLocationFacts, data !== null, true);
  const o = (data?.overrides ?? {}) as Record<string, unknown>;
  const geo = data?.geo ?? null;
  const muni = data?.muni ?? null;
  const municipio = shown<string>(o.municipio, geo?.municipality, muni?.nome);
  const uf = shown<string>(o.uf, geo?.state, muni?.uf);
  const pop = shown<number>(o.populacao, muni?.populacao_total);
  const popYear = shown<number>(o.populacao_ano, muni?.populacao_ano);
  const area = shown<number>(o.area_km2, muni?.area_km2);
  const pib = shown<number>(o.pib_per_capita, muni?.pib_per_capita_brl);
  const pibYear = shown<number>(o.pib_ano, muni?.pib_ano);
  const bioma = shown<string>(o.bioma, data?.bioma?.bioma);
  const density = pop.value !== null && area.value !== null && Number(area.value) > 0 ? Number(pop.value) / Number(area.value) : null;
  const loading = running && !data;
  const geoError = data?.geoError ?? (!running ? error : null);
  const noFacts = data && pop.value === null && area.value === null && pib.value === null;

  return (
    <div className="an-cards" data-testid="analysis-analise">
      <section className="an-card">
        <h3>Localização</h3>
        {loading ? (
          <p className="an-muted">Carregando…</p>
        ) : (
          <>
            {geoError && !o.municipio && <p className="an-error">{geoError}</p>}
            <Line label="Município"><Value v={municipio}>{municipio.value ?? '—'}</Value></Line>
            <Line label="UF"><Value v={uf}>{uf.value ?? '—'}</Value></Line>
            <Line label="Código IBGE">{running ? '…' : (muni?.codigo_ibge ?? '—')}</Line>
            {geo?.displayName && <p className="an-display-name">{geo.displayName}</p>}
          </>
        )}
      </section>
      <section className="an-card">
        <h3>Demografia &amp; economia (IBGE)</h3>
        {loading ? (
          <p className="an-muted">Carregando…</p>
        ) : noFacts ? (
          <p className="an-muted">Município não localizado · use Editar manualmente abaixo.</p>
        ) : (
          <>
            <Line label="População">
              <Value v={pop}>{pop.value === null ? '—' : `${int.format(Number(pop.value))} hab${popYear.value ? ` (${popYear.value})` : ''}`}</Value>
            </Line>
            <Line label="Área"><Value v={area}>{area.value === null ? '—' : `${int.format(Number(area.value))} km²`}</Value></Line>
            <Line label="Densidade">{density === null ? '—' : `${density.toFixed(1)} hab/km²`}</Line>
            <Line label="PIB per capita">
              <Value v={pib}>{pib.value === null ? '—' : `${brl.format(Number(pib.value))}${pibYear.value ? ` (${pibYear.value})` : ''}`}</Value>
            </Line>
          </>
        )}
      </section>
      <section className="an-card">
        <h3>Bioma</h3>
        {loading ? (
          <p className="an-muted">Carregando…</p>
        ) : bioma.value ? (
          <>
            <Line label="Bioma"><Value v={bioma}>{bioma.value}</Value></Line>
            {!bioma.manual && data?.bioma?.observacao && <p className="an-muted">{data.bioma.observacao}</p>}
          </>
        ) : (
          <p className="an-muted">Não foi possível consultar o bioma — use Editar manualmente.</p>
        )}
      </section>
    </div>
  );
}
