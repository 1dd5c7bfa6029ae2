import { calcBaseUrl } from '../common/serviceUrls';

/** Current macro indices; annual rates as fractions, any field may be null or absent. */
export interface MacroSnapshot {
  ipca?: number | null;
  igpm?: number | null;
  igpdi?: number | null;
  incc?: number | null;
  inpc?: number | null;
  cdi?: number | null;
  selic?: number | null;
  tr?: number | null;
  ipca_prev?: number | null;
  igpm_prev?: number | null;
  igpdi_prev?: number | null;
  incc_prev?: number | null;
  inpc_prev?: number | null;
  cdi_prev?: number | null;
  selic_prev?: number | null;
  tr_prev?: number | null;
  ntn_b?: number | null;
  ntn_b_maturity?: string | null;
}

export class CalcServiceError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
    this.name = 'CalcServiceError';
  }
}

async function getJson<T>(path: string, forceRefresh: boolean): Promise<T> {
  const url = `${calcBaseUrl()}${path}${forceRefresh ? '?force_refresh=true' : ''}`;
  const response = await fetch(url, { headers: { 'Content-Type': 'application/json' } });
  if (!response.ok) {
    const body = await response.text().catch(() => '');
    throw new CalcServiceError(
      response.status,
      `${response.status} ${response.statusText}: ${body}`,
    );
  }
  return (await response.json()) as T;
}

export const calcApi = {
  macroCurrent: (forceRefresh = false) => getJson<MacroSnapshot>('/macro/current', forceRefresh),
};
