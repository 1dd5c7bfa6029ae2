export type AnalysisMode = 'equity' | 'cri' | 'fluxo';
