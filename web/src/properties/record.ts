// The property record: defaults of a new one, the load/save migration, the values every
// screen derives from it, and the analysis cache convention.

import { uuidV4 } from '../common/ids';

export type Json = Record<string, unknown>;
export type PropertyRecord = Json & { id: string; name: string; detalhamento?: Detalhamento };

export interface BuiltArea {
  id: string;
  name: string;
  area_m2?: number | null;
  area_manual_m2?: number | null;
  geojson?: unknown;
  source_filename?: string | null;
  source_kind?: 'polygon' | 'point_buffer' | 'point' | null;
  buffer_radius_m?: number | null;
  perimeter_m?: number | null;
  centroid_lat?: number | null;
  centroid_lon?: number | null;
  point_manual?: boolean;
}

export interface Occupation {
  id: string;
  empresa_nome: string | null;
  empresa_id: string | null;
  galpao: string | null;
  modulo: string | null;
  area_m2: number | null;
  prazo_contratual?: string | null;
  valor_locacao_inicio?: number | null;
  valor_locacao_atual?: number | null;
  valor_locacao_data?: string | null;
}

export interface Comercial {
  asking_sale_price?: number | null;
  asking_rent_price?: number | null;
  owner_name?: string | null;
  notes?: string | null;
}

export interface AnalysisCacheEntry {
  updatedAt: string;
  data: unknown;
}

export interface Detalhamento {
  terrain_name?: string | null;
  tipologias?: string[];
  tipologia?: string | null;
  address?: string | null;
  municipality?: string | null;
  region?: string | null;
  geojson?: unknown;
  source_filename?: string | null;
  source_kind?: 'polygon' | 'point_buffer' | null;
  buffer_radius_m?: number | null;
  uploaded_at?: string;
  area_m2?: number | null;
  perimeter_m?: number | null;
  centroid_lat?: number | null;
  centroid_lon?: number | null;
  point_manual?: boolean;
  area_manual_m2?: number | null;
  terrain?: null;
  built_areas?: BuiltArea[];
  built_area_total_m2?: number | null;
  comercial?: Comercial;
  ocupacoes?: Occupation[];
  viabilidade?: Json;
  teses?: Json[];
  comments?: unknown[];
  cache?: Record<string, unknown> | null;
}

export const TIPOLOGIAS = ['Condomínio Logístico', 'Galpão Industrial', 'Galpão Logístico', 'Terreno'] as const;
export const NEW_PROPERTY_NAME = 'Novo imóvel';

function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function building(): Json {
  return {
    name: 'Galpão 1',
    abl_galpao_m2: 0,
    abl_patio_m2: 0,
    breakdowns_abl_galpao: [],
    breakdowns_abl_patio: [],
    construction_start_month: 1,
    construction_duration_months: 18,
    construction_cost_galpao: 0,
    construction_cost_patio: 0,
    schedule_items_galpao: [],
    schedule_items_patio: [],
    schedule_items_extra: [],
  };
}

export function newPropertyRecord(now: Date = new Date()): PropertyRecord {
  return {
    id: uuidV4(),
    name: NEW_PROPERTY_NAME,
    lifecycle: {
      internal_code: '',
      display_name: NEW_PROPERTY_NAME,
      status: 'sourcing',
      confidentiality: 'internal',
      created_at: now.toISOString().slice(0, 10),
      nda_signed_with: [],
      tags: [],
    },
    asset: {
      name: '',
      segments: [],
      location: { city: '', state: '', country: 'BR' },
      physical: {
        land_area_m2: 0,
        condition: 'vacant_land',
        buildings: [building()],
        outras_areas: [],
        outras_dilute_to_buildings: false,
        outras_dilute_criterion: 'abl_total',
      },
      legal: {},
      zoning: {},
      surroundings: {},
    },
    contract: {
      tenant: { legal_name: '', rating: 'unrated' },
      lease_type: 'atypical',
      primary_term_months: 120,
      renewal_options: [],
      rent_components: [{ component_name: 'Galpão', rent_per_m2_month: 0 }],
      free_rent_periods: [],
      indexation: {
        indexer: 'ipca',
        frequency_months: 12,
        first_application_month: 12,
        rate_source: 'live',
        manual_annual_rate: null,
        locked_annual_rate: null,
      },
      guarantees: [],
      additional_income_pct_of_rent: 0,
      contract_start_month: 19,
    },
    team: { members: [] },
    acquisition: {
      seller_name: '',
      negotiated_total_value: 0,
      payment_streams: [],
      itbi_rate: 0.04,
      itbi_base: 'cash_portion',
      brokerage_fee_pct: 0,
      conditions_precedent: [],
    },
    construction: {
      components: [],
      schedule: { duration_months: 18, physical_curve: 's_curve' },
      payment_to_contractor: [],
      project_contingency_pct: 0,
      performance_bond_pct: 0,
      commissioning_cost: 0,
    },
    soft_costs: { items: [] },
    operations: {
      property_manager_fee_pct_of_revenue: 0,
      asset_manager_fee_pct_of_nav_annual: 0,
      vacancy_assumption_long_term_pct: 0,
    },
    debt: { instrument: 'cri', series: [], fees: [], covenants: [], guarantees: [] },
    equity: {
      investors: [
        {
          id: uuidV4(),
          legal_name: 'Investidor 1',
          investor_class: 'class_a_senior',
          commitment_total: 0,
          capital_calls: [],
        },
      ],
      waterfall_type: 'european',
      default_preferred_return_annual: 0.08,
    },
    exits: { options: [] },
    risks: { register: [], stress_scenarios: [] },
    comps: { transactions: [], leases: [] },
    compliance: {
      cvm: { via_fund: false },
      tax: { spe_tax_regime: 'spe_lucro_presumido', investor_pf_isento: false },
    },
    esg: {
      environmental: { target_certification: 'none' },
      social: { community_investment_brl: 0 },
      governance: { independent_committee: false, audited_by_big4: false, public_reporting_committed: false },
    },
    timeline: { milestones: [] },
    settings: {
      currency: 'BRL',
      reporting_standard: 'brgaap',
      reporting_frequency: 'monthly',
      macro_curves: [],
      tax_regime: 'spe_lucro_presumido',
    },
  };
}

/** Drops the retired `settings.deal_start_date`; any other record comes back as the same object. */
export function migrateProperty<T>(record: T): T {
  if (!isObject(record) || !isObject(record.settings) || !('deal_start_date' in record.settings)) return record;
  const { deal_start_date: _dropped, ...settings } = record.settings;
  void _dropped;
  return { ...record, settings } as T;
}

export function detalhamentoOf(record: unknown): Detalhamento {
  if (!isObject(record) || !isObject(record.detalhamento)) return {};
  return record.detalhamento as Detalhamento;
}

/** The chosen types: `tipologias`, else the single legacy `tipologia`. */
export function chosenTipologias(d: Detalhamento): string[] {
  if (Array.isArray(d.tipologias)) return d.tipologias;
  return d.tipologia ? [d.tipologia] : [];
}

// ---- analysis cache ----

export function readCacheEntry(record: unknown, key: string): AnalysisCacheEntry | null {
  const cache = detalhamentoOf(record).cache;
  if (!isObject(cache)) return null;
  const entry = cache[key];
  return isObject(entry) && typeof entry.updatedAt === 'string' ? (entry as unknown as AnalysisCacheEntry) : null;
}

export const readCacheData = (record: unknown, key: string): unknown => readCacheEntry(record, key)?.data ?? null;
export const readCacheTime = (record: unknown, key: string): string | null =>
  readCacheEntry(record, key)?.updatedAt ?? null;

export function cacheWrite(key: string, data: unknown, now: Date = new Date()): [string, AnalysisCacheEntry] {
  return [`detalhamento.cache.${key}`, { updatedAt: now.toISOString(), data }];
}

// ---- derived values ----

const trimmed = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const text = trimmed(value);
    if (text) return text;
  }
  return '';
}

function at(value: unknown, ...path: string[]): unknown {
  let current = value;
  for (const key of path) {
    if (!isObject(current)) return undefined;
    current = current[key];
  }
  return current;
}

/** Identification, else the record name, else `fallback` (the saved entry's name). */
export function propertyDisplayName(record: unknown, fallback = 'Imóvel'): string {
  return firstText(detalhamentoOf(record).terrain_name, at(record, 'name')) || fallback;
}

export function propertyMunicipality(record: unknown): string {
  const d = detalhamentoOf(record);
  const analise = readCacheData(record, 'analise');
  return firstText(
    d.municipality,
    at(analise, 'overrides', 'municipio'),
    at(analise, 'geo', 'municipality'),
    at(analise, 'muni', 'nome'),
    at(record, 'asset', 'location', 'city'),
  );
}

// The IBGE state code ranks above the reverse-geocoded state name.
export function propertyUf(record: unknown): string {
  const d = detalhamentoOf(record);
  const analise = readCacheData(record, 'analise');
  return firstText(
    d.region,
    at(analise, 'overrides', 'uf'),
    at(analise, 'muni', 'uf'),
    at(analise, 'geo', 'state'),
    at(record, 'asset', 'location', 'state'),
  );
}

export function locationLabel(record: unknown): string {
  return [propertyMunicipality(record), propertyUf(record)].filter(Boolean).join(' / ');
}

const num = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function builtAreaValue(area: BuiltArea): number | null {
  return num(area.area_manual_m2) ?? num(area.area_m2);
}

export function propertyLandArea(record: unknown): number | null {
  const d = detalhamentoOf(record);
  return num(d.area_manual_m2) ?? num(d.area_m2);
}

/** A typed ABL wins, 0 included; else the built areas' sum when above 0. */
export function propertyAbl(record: unknown): number | null {
  const d = detalhamentoOf(record);
  const typed = num(d.built_area_total_m2);
  if (typed !== null) return typed;
  const sum = builtAreaSum(d);
  return sum > 0 ? sum : null;
}

export function builtAreaSum(d: Detalhamento): number {
  return (d.built_areas ?? []).reduce((total, area) => total + (builtAreaValue(area) ?? 0), 0);
}

export function hasTerrainGeometry(record: unknown): boolean {
  return detalhamentoOf(record).geojson != null;
}

export function hasTerrainPoint(record: unknown): boolean {
  const d = detalhamentoOf(record);
  return num(d.centroid_lat) !== null && num(d.centroid_lon) !== null;
}

export function fileSlug(text: string): string {
  const slug = text
    .replace(/[^A-Za-z0-9_-]+/g, '_')
    .replace(/_+/g, '_')
    .replace(/^_+|_+$/g, '')
    .toLowerCase();
  return slug || 'arquivo';
}

const two = (n: number) => String(n).padStart(2, '0');

export function fileStamp(time: Date = new Date()): string {
  return `${time.getFullYear()}-${two(time.getMonth() + 1)}-${two(time.getDate())}_${two(time.getHours())}-${two(time.getMinutes())}`;
}

/** Removing the terrain keeps `area_m2` and only the document tree of the cache. */
export function terrainRemoved(d: Detalhamento): Detalhamento {
  const projetos = isObject(d.cache) ? d.cache.projetos : undefined;
  return {
    ...d,
    geojson: null,
    source_filename: null,
    source_kind: null,
    buffer_radius_m: null,
    perimeter_m: null,
    centroid_lat: null,
    centroid_lon: null,
    point_manual: false,
    cache: projetos != null ? { projetos } : null,
  };
}

export function builtAreaGeometryRemoved(area: BuiltArea): BuiltArea {
  return {
    ...area,
    geojson: null,
    source_filename: null,
    source_kind: null,
    buffer_radius_m: null,
    perimeter_m: null,
    centroid_lat: null,
    centroid_lon: null,
    point_manual: false,
  };
}

export function newThesis(existing: number, now: Date = new Date()): Json {
  return { id: uuidV4(), name: `Tese ${existing + 1}`, created_at: now.toISOString() };
}
