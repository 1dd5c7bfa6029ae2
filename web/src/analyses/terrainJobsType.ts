export interface TerrainJobs {
  start(assetId: string, featureCollection: GeoJSON.FeatureCollection, force: boolean): Promise<void>; // throws Error with the pt-BR failure text
  status(assetId: string, signal?: AbortSignal): Promise<{ status: 'pending' | 'processing' | 'complete' | 'error'; progress?: number; message?: string }>;
  stats(assetId: string): Promise<Record<string, unknown>>;
}
