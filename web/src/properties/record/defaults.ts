// What a new property record and a new thesis entry start with.

import { uuidV4 } from '../../common/ids';
import type { Json, PropertyRecord } from './shape';

export const TIPOLOGIAS = ['Condomínio Logístico', 'Galpão Industrial', 'Galpão Logístico', 'Terreno'] as const;
export const NEW_PROPERTY_NAME = 'Novo imóvel';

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

export function newThesis(existing: number, now: Date = new Date()): Json {
  return { id: uuidV4(), name: `Tese ${existing + 1}`, created_at: now.toISOString() };
}
