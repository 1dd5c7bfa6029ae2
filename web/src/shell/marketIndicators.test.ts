import { describe, expect, it } from 'vitest';
import { INDICATORS, indicatorView, snapshotLacksCore } from './marketIndicators';

const def = (key: string) => INDICATORS.find((d) => d.key === key)!;

describe('market indicator strip', () => {
  it.each([
    ['rise', { ipca: 0.0453, ipca_prev: 0.044 }, '4,53%', '▲', ' · subiu 0,13% vs mês anterior (4,40%)'],
    ['fall', { ipca: 0.044, ipca_prev: 0.0453 }, '4,40%', '▼', ' · caiu 0,13% vs mês anterior (4,53%)'],
    ['flat within threshold', { ipca: 0.045, ipca_prev: 0.045005 }, '4,50%', '·', ' · sem variação vs mês anterior'],
    ['no previous value', { ipca: 0.045 }, '4,50%', null, ''],
    ['missing value', { ipca: null, ipca_prev: 0.04 }, '—', null, ''],
  ])('%s', (_name, snapshot, valueText, mark, suffix) => {
    const view = indicatorView(def('ipca'), snapshot);
    expect(view.valueText).toBe(valueText);
    expect(view.mark).toBe(mark);
    expect(view.tooltip).toBe(`BCB Olinda · SGS 13522 (12m) · clique pra ver histórico 5 anos${suffix}`);
  });

  it('labels NTN-B with the maturity year and opens the IPCA history', () => {
    const view = indicatorView(def('ntn_b'), { ntn_b: 0.0612, ntn_b_maturity: '2035-05-15' });
    expect(view.label).toBe('NTN-B·2035');
    expect(view.valueText).toBe('6,12%');
    expect(view.def.historySeries).toBe('ipca');
    expect(INDICATORS.map((d) => d.label)).toEqual(['IPCA', 'IGP-M', 'IGP-DI', 'INCC', 'INPC', 'CDI', 'SELIC', 'TR', 'NTN-B']);
  });

  it('asks again only while ipca, cdi and selic are all missing', () => {
    expect(snapshotLacksCore(undefined)).toBe(true);
    expect(snapshotLacksCore({ igpm: 0.03 })).toBe(true);
    expect(snapshotLacksCore({ selic: 0.15 })).toBe(false);
  });
});
