// The one way screens reach the thesis engine: typed calls, run in a Web Worker, memoised by
// request text (the engine is pure, so the same request always has the same answer).
import type { EngineReplyMessage, EngineRequestMessage } from './protocol';
import { EngineError, type EngineCallName, type EngineRequests, type EngineResults } from './types';

/** Something that answers `call(name, jsonText)`: the worker, or the module itself in tests. */
export interface EngineTransport {
  call(name: string, text: string): Promise<string>;
}

const MEMO_LIMIT = 256;

export function createEngineClient(transport: EngineTransport) {
  const memo = new Map<string, Promise<unknown>>();

  return function engineCall<N extends EngineCallName>(name: N, request: EngineRequests[N]): Promise<EngineResults[N]> {
    const text = JSON.stringify(request);
    const key = `${name}\n${text}`;
    const hit = memo.get(key);
    if (hit) {
      // Refresh its place so the most recent requests survive the limit.
      memo.delete(key);
      memo.set(key, hit);
      return hit as Promise<EngineResults[N]>;
    }
    const answer = transport.call(name, text).then((reply) => {
      const parsed = JSON.parse(reply) as EngineResults[N] | { error: string };
      if (typeof parsed === 'object' && parsed !== null && 'error' in parsed && typeof parsed.error === 'string') {
        throw new EngineError(parsed.error);
      }
      return parsed as EngineResults[N];
    });
    // A failed call is not remembered: the next identical request tries again.
    answer.catch(() => memo.delete(key));
    memo.set(key, answer);
    if (memo.size > MEMO_LIMIT) {
      const oldest = memo.keys().next().value;
      if (oldest !== undefined) memo.delete(oldest);
    }
    return answer;
  };
}

/** Transport over the engine worker; the worker is started on the first call. */
export function workerTransport(): EngineTransport {
  let worker: Worker | null = null;
  let nextId = 1;
  const pending = new Map<number, { resolve: (text: string) => void; reject: (error: Error) => void }>();

  const start = (): Worker => {
    const w = new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module' });
    w.onmessage = (event: MessageEvent<EngineReplyMessage>) => {
      const reply = event.data;
      const waiting = pending.get(reply.id);
      if (!waiting) return;
      pending.delete(reply.id);
      if ('failure' in reply) {
        waiting.reject(new EngineError(`Não foi possível carregar o motor de cálculo: ${reply.failure}`));
      } else {
        waiting.resolve(reply.text);
      }
    };
    w.onerror = () => {
      for (const waiting of pending.values()) {
        waiting.reject(new EngineError('O motor de cálculo parou. Recarregue a página.'));
      }
      pending.clear();
      worker = null;
    };
    return w;
  };

  return {
    call(name, text) {
      worker ??= start();
      const id = nextId++;
      const message: EngineRequestMessage = { id, name, text };
      return new Promise<string>((resolve, reject) => {
        pending.set(id, { resolve, reject });
        worker?.postMessage(message);
      });
    },
  };
}

let shared: ReturnType<typeof createEngineClient> | null = null;

/** Typed, memoised call into the engine worker shared by every thesis screen. */
export function engineCall<N extends EngineCallName>(name: N, request: EngineRequests[N]): Promise<EngineResults[N]> {
  shared ??= createEngineClient(workerTransport());
  return shared(name, request);
}
