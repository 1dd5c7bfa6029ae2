import { describe, expect, it, vi } from 'vitest';
import { kvNamespaceOf } from '../liveSync';
import { createLocalDb } from './localDb';
import { kvKeyOf, mirroredValue } from './mirroredValue';
import { QUOTA_MESSAGE, reportStorageError } from './storageErrors';

function memoryStorage(initial: Record<string, string> = {}, refuse?: () => unknown) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (refuse) throw refuse();
      data.set(k, v);
    },
    removeItem: (k: string) => void data.delete(k),
  };
}

describe('storage keys', () => {
  it.each([
    ['orv.crm.contatos.v1', 'crm.contatos', 'crm'],
    ['orv.multiteses.v1', 'multiteses', 'multiteses'],
    ['orv.chat.reads.v1', 'chat.reads', 'chat'],
    ['orv.crm.v1', 'crm', 'crm'],
    ['orv.empresas.v12', 'empresas', 'empresas'],
    ['crmx.v1', 'crmx', null],
    ['orv.chat.reads', 'chat.reads', 'chat'],
    ['orv.versao.v1x', 'versao.v1x', null],
  ])('%s has KV key %s in namespace %s', (storageKey, kvKey, ns) => {
    expect(kvKeyOf(storageKey)).toBe(kvKey);
    expect(kvNamespaceOf(kvKey, ['empresas', 'crm', 'multiteses', 'chat'])).toBe(ns);
  });
});

describe('the local database', () => {
  it('rejects with the documented texts when the database is unavailable', async () => {
    const db = createLocalDb(() => undefined);
    expect(await db.kvRead('theses')).toBeNull();
    await expect(db.kvWrite('theses', [])).rejects.toThrow('IndexedDB indisponível');
  });
});

describe('mirroredValue', () => {
  it('writes memory and local storage before the platform and survives its failure', async () => {
    const storage = memoryStorage({ 'orv.crm.contatos.v1': 'não é json' }) as unknown as Storage;
    const order: string[] = [];
    const platform = {
      getKv: vi.fn(),
      putKv: vi.fn(async (key: string) => {
        order.push(`put ${key} after local=${storage.getItem('orv.crm.contatos.v1')}`);
        throw new TypeError('offline');
      }),
    };
    const value = mirroredValue<string[]>('orv.crm.contatos.v1', [], { platform, storage });
    expect(value.read()).toEqual([]);
    value.write(['ana']);
    expect(value.read()).toEqual(['ana']);
    await vi.waitFor(() => expect(order).toEqual(['put crm.contatos after local=["ana"]']));
  });

  it.each([
    ['null keeps the local value', async () => null, ['local']],
    ['a failure keeps the local value', async () => Promise.reject(new TypeError('offline')), ['local']],
    ['a value replaces it whole', async () => ['remoto'], ['remoto']],
  ])('hydrate: %s', async (_name, getKv, expected) => {
    const storage = memoryStorage({ 'orv.multiteses.v1': '["local"]' }) as unknown as Storage;
    const value = mirroredValue<string[]>('orv.multiteses.v1', [], {
      platform: { getKv: getKv as never, putKv: vi.fn() },
      storage,
    });
    await value.hydrate();
    expect(value.read()).toEqual(expected);
    expect(storage.getItem('orv.multiteses.v1')).toBe(JSON.stringify(expected));
  });
});

describe('reportStorageError', () => {
  it('raises the window event with the message', () => {
    const target = new EventTarget();
    const seen: unknown[] = [];
    target.addEventListener('orv:storage-error', (e) => seen.push((e as CustomEvent).detail));
    reportStorageError(new Error(QUOTA_MESSAGE), target);
    reportStorageError('texto', target);
    expect(seen).toEqual([QUOTA_MESSAGE, 'texto']);
  });
});
