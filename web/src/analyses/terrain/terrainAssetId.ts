// The job id of a property's terrain: stable across machines and restarts for the same
// geometry (to six decimals), so a processed job is found again.

type Normal = null | boolean | number | string | Normal[] | { [key: string]: Normal } | undefined;

const KEPT = ['type', 'geometry', 'geometries', 'features', 'coordinates'] as const;

function normalise(value: unknown): Normal {
  if (Array.isArray(value)) return value.map(normalise);
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return 0;
    // Math.round sends halves toward +∞ (−2.5 → −2), the rounding the id is defined with.
    return Math.round(value * 1_000_000) / 1_000_000;
  }
  if (value !== null && typeof value === 'object') {
    const source = value as Record<string, unknown>;
    const out: { [key: string]: Normal } = {};
    for (const key of KEPT) {
      if (!Object.prototype.hasOwnProperty.call(source, key)) continue;
      out[key] = key === 'type' ? (source[key] as Normal) : normalise(source[key]);
    }
    return out;
  }
  return value as Normal;
}

function numberText(x: number): string {
  if (Object.is(x, -0)) return '0';
  // Integral values past 1e21 would print with an exponent.
  if (Number.isInteger(x) && Math.abs(x) >= 1e21) return BigInt(x).toString();
  return String(x);
}

// Compact JSON, as JSON.stringify writes it apart from very large integers.
function serialise(value: Normal): string | undefined {
  if (value === undefined) return undefined;
  if (value === null) return 'null';
  if (typeof value === 'number') return numberText(value);
  if (typeof value === 'string' || typeof value === 'boolean') return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map((v) => serialise(v) ?? 'null').join(',')}]`;
  const parts: string[] = [];
  for (const [key, v] of Object.entries(value)) {
    const text = serialise(v);
    if (text !== undefined) parts.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{${parts.join(',')}}`;
}

export function geometryHash(geometry: unknown): string {
  const text = serialise(normalise(geometry ?? {})) ?? '';
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(16);
}

export function terrainAssetId(propertyId: unknown, geometry: unknown): string {
  return `${String(propertyId)}_${geometryHash(geometry)}`;
}
