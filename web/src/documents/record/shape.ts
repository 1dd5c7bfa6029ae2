// The document tree of one property, as it travels inside the record's analysis cache under
// "projetos". Files themselves are blobs kept apart (store/docStore.ts); the tree only names them.

export type Json = Record<string, unknown>;

export interface DocFolder {
  id: string;
  name: string;
  parentId: string | null;
}

export interface GeoOverlay {
  /** A data URL of the overlay image. */
  image: string;
  north: number;
  south: number;
  east: number;
  west: number;
  rotation: number;
}

export interface DocEntry {
  id: string;
  name: string;
  folderId: string | null;
  filename: string;
  mime: string | null;
  size: number;
  added_at: string;
  geo: boolean;
  color?: string;
  visible?: boolean;
  kind?: 'link' | 'viabilidade';
  url?: string;
  viab?: Json;
  dados_json?: unknown;
  legacyImage?: boolean;
}

export interface DocumentsTree {
  folders: DocFolder[];
  docs: DocEntry[];
  seeded: boolean;
  cleanedV2: boolean;
  openViabId: string | null;
}

/** An image of the older site-plan list (`detalhamento.cache.implantacao`). */
export interface LegacySitePlan {
  id: string;
  label: string;
  size_bytes: number;
  added_at?: string;
}

export function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
