// Reading ZIP archives (KMZ, zipped shapefiles) with a ceiling: a few kilobytes of crafted
// archive can expand to gigabytes, so entries are counted and every inflated byte is summed
// while it is produced, whatever sizes the headers claim.

import type { AsyncFlateStreamHandler, Unzip as UnzipClass, UnzipDecoder, UnzipInflate as UnzipInflateClass } from 'fflate';

export interface ZipLimits {
  /** Entries in the archive, listed or not. */
  maxEntries: number;
  /** Bytes of all extracted entries together. */
  maxBytes: number;
  /** Past `ratioFloor` bytes, extracted bytes per byte of archive. */
  maxRatio: number;
  ratioFloor: number;
}

// Real KML and shapefiles shrink 3 to 20 times; a bomb shrinks a thousand times. The ratio
// refuses a bomb after a few megabytes instead of at the absolute ceiling.
export const ZIP_LIMITS: ZipLimits = { maxEntries: 5_000, maxBytes: 128 * 1024 * 1024, maxRatio: 100, ratioFloor: 16 * 1024 * 1024 };

export const ZIP_TOO_BIG = 'Arquivo compactado se expande demais ao descompactar (limite de 128 MB); não foi lido.';
export const ZIP_TOO_MANY = 'Arquivo compactado com entradas demais (limite de 5.000).';
export const ZIP_INVALID = 'Arquivo compactado inválido ou corrompido.';

export class ZipRefused extends Error {}

// Pushing the archive in slices bounds what one inflate step can produce (deflate expands at
// most about 1,032 to 1), so the count stops a bomb after a few megabytes more, not gigabytes.
const SLICE = 16 * 1024;

let fflateModule: Promise<{ Unzip: typeof UnzipClass; UnzipInflate: typeof UnzipInflateClass }> | null = null;
const loadFflate = () => (fflateModule ??= import('fflate'));

const nativeInflate = (() => {
  try {
    if (typeof DecompressionStream !== 'function') return false;
    void new DecompressionStream('deflate-raw');
    return true;
  } catch {
    return false;
  }
})();

/**
 * Inflates an entry with the browser's own decoder (several times faster than inflating in
 * JavaScript: most of the time of reading a large KMZ) when its compressed size is known. An
 * entry sized by a trailing data descriptor reaches its decoder with the bytes after its data,
 * which the browser's decoder refuses, so fflate reads those.
 */
function inflateDecoder(fallback: typeof UnzipInflateClass) {
  return class Inflate implements UnzipDecoder {
    static readonly compression = 8;
    ondata: AsyncFlateStreamHandler = () => {};
    private readonly push_: (chunk: Uint8Array, final: boolean) => void;
    private stop: () => void = () => {};

    constructor(_name: string, size?: number) {
      if (!nativeInflate || size === undefined) {
        const inner = new fallback();
        inner.ondata = (err, data, final) => this.ondata(err, data, final);
        this.push_ = (chunk, final) => inner.push(chunk, final);
        return;
      }
      const stream = new DecompressionStream('deflate-raw');
      const writer = stream.writable.getWriter();
      const reader = stream.readable.getReader();
      let ended = false;
      const fail = () => {
        if (ended) return;
        ended = true;
        this.ondata(new Error(ZIP_INVALID) as Parameters<AsyncFlateStreamHandler>[0], new Uint8Array(0), true);
      };
      this.push_ = (chunk, final) => {
        writer.write(chunk as Uint8Array<ArrayBuffer>).catch(fail);
        if (final) writer.close().catch(fail);
      };
      this.stop = () => {
        ended = true;
        writer.abort().catch(() => {});
      };
      void (async () => {
        try {
          for (;;) {
            const { done, value } = await reader.read();
            if (ended) return;
            if (done) {
              ended = true;
              this.ondata(null, new Uint8Array(0), true);
              return;
            }
            this.ondata(null, value, false);
          }
        } catch {
          fail();
        }
      })();
    }

    push(chunk: Uint8Array, final: boolean): void {
      this.push_(chunk, final);
    }

    terminate(): void {
      this.stop();
    }
  };
}

/**
 * The entries whose names `wanted` accepts, in archive order, with their bytes. Refuses with a
 * `ZipRefused` message when the archive is malformed or goes over `limits`.
 */
export async function unzipEntries(
  bytes: Uint8Array,
  wanted: (name: string) => boolean,
  limits: ZipLimits = ZIP_LIMITS,
): Promise<{ name: string; bytes: Uint8Array }[]> {
  const { Unzip, UnzipInflate } = await loadFflate();
  const out: { name: string; bytes: Uint8Array; done: boolean }[] = [];
  const settled: Promise<void>[] = [];
  let entries = 0;
  let total = 0;
  let failure: string | null = null;
  const unzip = new Unzip((file) => {
    if (failure) return;
    entries += 1;
    if (entries > limits.maxEntries) {
      failure = ZIP_TOO_MANY;
      return;
    }
    if (!wanted(file.name)) return;
    const item: { name: string; bytes: Uint8Array; done: boolean } = { name: file.name, bytes: new Uint8Array(0), done: false };
    const chunks: Uint8Array[] = [];
    out.push(item);
    // The browser's decoder answers after the archive has been pushed: each entry settles
    // when its data ends, fails or is cut off.
    let settle: () => void = () => {};
    settled.push(new Promise<void>((resolve) => (settle = resolve)));
    file.ondata = (err, chunk, final) => {
      if (failure) {
        file.terminate(); // another entry failed: this one need not go on inflating
        return settle();
      }
      if (err) {
        failure = ZIP_INVALID;
        return settle();
      }
      total += chunk.length;
      if (total > limits.maxBytes || (total > limits.ratioFloor && total > bytes.length * limits.maxRatio)) {
        failure = ZIP_TOO_BIG;
        file.terminate();
        return settle();
      }
      chunks.push(chunk);
      if (final) {
        item.bytes = concat(chunks);
        item.done = true;
        settle();
      }
    };
    try {
      file.start();
    } catch {
      failure = ZIP_INVALID; // a compression method without a decoder
      settle();
    }
  });
  unzip.register(inflateDecoder(UnzipInflate));
  try {
    for (let at = 0; at < bytes.length && !failure; at += SLICE) {
      unzip.push(bytes.subarray(at, Math.min(bytes.length, at + SLICE)), at + SLICE >= bytes.length);
    }
    if (bytes.length === 0) unzip.push(bytes, true);
  } catch {
    failure ??= ZIP_INVALID;
  }
  if (!failure) await Promise.all(settled);
  if (failure) throw new ZipRefused(failure);
  if (out.some((item) => !item.done)) throw new ZipRefused(ZIP_INVALID);
  return out.map(({ name, bytes: b }) => ({ name, bytes: b }));
}

function concat(chunks: Uint8Array[]): Uint8Array {
  if (chunks.length === 1) return chunks[0] as Uint8Array;
  const size = chunks.reduce((n, c) => n + c.length, 0);
  const all = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}
