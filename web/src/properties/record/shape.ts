// The property record as it is stored: the parts every screen reads by name. Anything else
// in a record is kept as it came.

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

export function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

