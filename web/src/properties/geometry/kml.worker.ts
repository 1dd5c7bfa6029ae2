/// <reference lib="webworker" />
// Reads KML and KMZ files off the page: one file per message, answered with its features
// packed, or with the text the user reads (null for an unexpected failure).
import { kmlFailure, type KmlReply, type KmlRequest } from './kmlProtocol';
import { readKmlPacked } from './kml';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = async (event: MessageEvent<KmlRequest>) => {
  const { id, source, kind } = event.data;
  let reply: KmlReply;
  try {
    const bytes = source instanceof Uint8Array ? source : new Uint8Array(await source.arrayBuffer());
    const packed = await readKmlPacked(bytes, kind);
    scope.postMessage({ id, packed } satisfies KmlReply, [packed.shape.buffer, packed.values.buffer]);
    return;
  } catch (error) {
    reply = { id, failure: kmlFailure(error) };
  }
  scope.postMessage(reply);
};
