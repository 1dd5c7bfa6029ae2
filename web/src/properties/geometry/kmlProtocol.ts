// Messages between the page and the KML worker.
import { GeometryFileError } from './fileTexts';
import type { KmlKind } from './kml';
import type { PackedCollection } from './packedCollection';
import { ZipRefused } from './safeUnzip';

export interface KmlRequest {
  id: number;
  /** The picked file itself, or its bytes. */
  source: Blob | Uint8Array;
  kind: KmlKind;
}

export type KmlReply = { id: number; packed: PackedCollection } | { id: number; failure: string | null };

/** The user's text of a reading failure, or null when it is a library's own. */
export function kmlFailure(error: unknown): string | null {
  return error instanceof GeometryFileError || error instanceof ZipRefused ? error.message : null;
}
