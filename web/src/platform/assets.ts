/** Bytes of one of the interface's own files (icons for the host). */
export async function fetchAssetBytes(path: string): Promise<number[]> {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return Array.from(new Uint8Array(await response.arrayBuffer()));
}
