/// <reference lib="webworker" />
// Runs the WebAssembly engine off the main thread: one call per message, answered in order.
import createOrvEngine from '../../generated/orv_engine.mjs';
import type { EngineReplyMessage, EngineRequestMessage } from './protocol';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const ready = createOrvEngine();

scope.onmessage = async (event: MessageEvent<EngineRequestMessage>) => {
  const { id, name, text } = event.data;
  let reply: EngineReplyMessage;
  try {
    const engine = await ready;
    reply = { id, text: engine.call(name, text) };
  } catch (error) {
    reply = { id, failure: error instanceof Error ? error.message : String(error) };
  }
  scope.postMessage(reply);
};
