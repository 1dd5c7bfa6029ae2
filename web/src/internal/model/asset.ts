// The "Ativo" sub-tab: the land, the works item by item and the lease of one scenario, read
// from the engine's normalised scenario and its figures.
import { compactMm, formatArea, formatInt, formatValue, isMissingNumber, MISSING } from '../../common/format';
import type { JsonObject, NormalizedScenario, ScenarioResult } from '../../theses/engine/types';

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const positive = (v: unknown): number | null => {
  const n = num(v);
  return n !== null && n > 0 ? n : null;
};
const ratio = (a: number | null, b: number | null): number | null => (a !== null && b !== null && b > 0 ? a / b : null);

export const money = (v: number | null): string => compactMm(v);
export const perM2 = (v: number | null): string => (isMissingNumber(v) ? MISSING : `R$ ${formatInt(v, 0)}`);
export const rent = (v: number | null): string => (isMissingNumber(v) ? MISSING : `R$ ${formatValue(v, 2)}`);
export const area = (v: number | null): string => formatArea(v);
export const term = (v: number | null): string => (isMissingNumber(v) ? MISSING : `${Math.round(v)} m`);

export interface AssetItem {
  nome: string;
  kind: 'Galpão' | 'Pátio';
  abl: number | null;
  custo: number | null;
  custoM2: number | null;
  aluguel: number | null;
  obra: number | null;
  contrato: number | null;
}

export interface AssetView {
  areaTerreno: number | null;
  valorTerreno: number | null;
  terrenoM2: number | null;
  items: AssetItem[];
  total: { abl: number; custo: number; custoM2: number | null; aluguel: number | null };
  ablGalpoes: number | null;
  ablPatios: number | null;
  capex: number | null;
  noiMensal: number | null;
  noiAnual: number | null;
  aluguelGalpao: number | null;
  ablLocavel: number | null;
}

const objects = (v: unknown): JsonObject[] => (Array.isArray(v) ? v.filter((x): x is JsonObject => typeof x === 'object' && x !== null) : []);

export function assetView(normalized: NormalizedScenario, result: ScenarioResult, propertyLand: number | null): AssetView {
  const { obras, locacao, terreno } = normalized.data;
  const areaTerreno = positive(terreno.area_total_m2) ?? propertyLand;
  const valorTerreno = num(result.cc.terrenoValor);
  const aluguelGalpao = num(result.loc.aluguelAblGalpao) ?? num(result.loc.aluguelGalpao);
  const obraPrazo = positive(obras.prazo_meses);
  const contratoPrazo = positive(locacao.prazo_contrato_meses);
  const item = (o: JsonObject, k: number, kind: AssetItem['kind']): AssetItem => {
    const abl = num(o.abl_m2);
    const custo = num(o.custo_total);
    const own = num(o.aluguel_m2_mes);
    return {
      nome: typeof o.nome === 'string' && o.nome.trim() ? o.nome : `${kind} ${k + 1}`,
      kind,
      abl,
      custo,
      custoM2: ratio(custo, abl),
      aluguel: own ?? (kind === 'Galpão' ? aluguelGalpao : null),
      obra: positive(o.prazo_meses) ?? obraPrazo,
      contrato: positive(o.prazo_contrato_meses) ?? contratoPrazo,
    };
  };
  const items = [...objects(obras.galpoes).map((o, k) => item(o, k, 'Galpão')), ...objects(obras.patios).map((o, k) => item(o, k, 'Pátio'))];
  const ablTotal = items.reduce((s, i) => s + (i.abl ?? 0), 0);
  const custoTotal = items.reduce((s, i) => s + (i.custo ?? 0), 0);
  return {
    areaTerreno,
    valorTerreno,
    terrenoM2: ratio(valorTerreno, areaTerreno),
    items,
    total: { abl: ablTotal, custo: custoTotal, custoM2: ratio(custoTotal, ablTotal), aluguel: aluguelGalpao },
    ablGalpoes: num(result.loc.ablGalpao),
    ablPatios: num(result.loc.ablPatio),
    capex: num(result.cc.capexTotal),
    noiMensal: num(result.loc.noiMensal),
    noiAnual: num(result.loc.noiAnual),
    aluguelGalpao,
    ablLocavel: num(result.loc.ablTotal),
  };
}
