import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveJson, saveXlsx, XLSX_MIME, type SaveOutcome } from './save';
import { ExportError, useExportAction } from './useExportAction';

type Reply = { ok: true; value: unknown } | { ok: false; error: string };
type Message = { cmd: string; args: Record<string, unknown> };

/** A desktop host whose commands answer from a table. */
function fakeHost(replies: Record<string, Reply>): Message[] {
  const seen: Message[] = [];
  (globalThis as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      orv: {
        postMessage: (m: Message) => {
          seen.push(m);
          return Promise.resolve(replies[m.cmd] ?? { ok: false, error: `comando desconhecido: ${m.cmd}` });
        },
      },
    },
  };
  return seen;
}

afterEach(() => {
  delete (globalThis as unknown as { webkit?: unknown }).webkit;
  vi.restoreAllMocks();
});

describe('saving in the desktop host', () => {
  const bytes = new Uint8Array([0, 80, 75, 255]);

  it.each<[string, Record<string, Reply>, SaveOutcome | RegExp, string[]]>([
    ['a cancelled dialog ends quietly', { dialog_save: { ok: true, value: null } }, 'cancelled', ['dialog_save']],
    [
      'a chosen path gets the bytes',
      { dialog_save: { ok: true, value: '/home/ana/f.xlsx' }, salvar_bytes: { ok: true, value: null } },
      'saved',
      ['dialog_save', 'salvar_bytes'],
    ],
    [
      'a failed write is reported, not dropped',
      { dialog_save: { ok: true, value: '/ro/f.xlsx' }, salvar_bytes: { ok: false, error: 'Permission denied' } },
      /^Não foi possível salvar o arquivo: Permission denied$/,
      ['dialog_save', 'salvar_bytes'],
    ],
    ['a failed dialog is reported', { dialog_save: { ok: false, error: 'sem janela' } }, /sem janela/, ['dialog_save']],
  ])('%s', async (_name, replies, outcome, commands) => {
    const seen = fakeHost(replies);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click');
    const run = saveXlsx(bytes, 'fluxo.xlsx');
    if (outcome instanceof RegExp) await expect(run).rejects.toThrow(outcome);
    else await expect(run).resolves.toBe(outcome);
    expect(seen.map((m) => m.cmd)).toEqual(commands);
    expect(seen[0]!.args).toEqual({ defaultName: 'fluxo.xlsx', filters: [{ name: 'Excel', extensions: ['xlsx'] }] });
    if (seen[1]) expect(seen[1].args).toEqual({ path: seen[1].args.path, content: [0, 80, 75, 255] });
    // No download behind the user's back in the desktop window.
    expect(click).not.toHaveBeenCalled();
  });

  it('writes JSON as indented text through the JSON filter', async () => {
    const seen = fakeHost({ dialog_save: { ok: true, value: '/tmp/t.json' }, salvar_texto: { ok: true, value: null } });
    await expect(saveJson({ tipo: 'tese', n: [1] }, 't.json')).resolves.toBe('saved');
    expect(seen[0]!.args.filters).toEqual([{ name: 'JSON', extensions: ['json'] }]);
    expect(seen[1]!.args).toEqual({ path: '/tmp/t.json', content: '{\n  "tipo": "tese",\n  "n": [\n    1\n  ]\n}' });
  });
});

describe('saving in a browser', () => {
  it('downloads through a temporary link and releases the URL', async () => {
    const blobs: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => {
      blobs.push(b as Blob);
      return 'blob:orv/1';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    await expect(saveXlsx(new Uint8Array([1, 2]), 'a.xlsx')).resolves.toBe('downloaded');
    expect(blobs[0]!.type).toBe(XLSX_MIME);
    const link = click.mock.contexts[0] as HTMLAnchorElement;
    expect(link.download).toBe('a.xlsx');
    expect(link.isConnected).toBe(false);
    expect(revoke).toHaveBeenCalledWith('blob:orv/1');
  });
});

function ExportButton({ work }: { work: () => Promise<SaveOutcome> }) {
  const action = useExportAction();
  return (
    <>
      <button onClick={() => action.run(work)}>Excel</button>
      <ExportError action={action} />
    </>
  );
}

describe('useExportAction', () => {
  it('shows a failure beside the button and nothing for a cancelled dialog', async () => {
    const { rerender } = render(<ExportButton work={() => Promise.reject(new Error('disco cheio'))} />);
    await act(async () => fireEvent.click(screen.getByText('Excel')));
    expect(screen.getByRole('alert').textContent).toBe('Não foi possível salvar o arquivo: disco cheio');
    rerender(<ExportButton work={() => Promise.resolve('cancelled')} />);
    await act(async () => fireEvent.click(screen.getByText('Excel')));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
