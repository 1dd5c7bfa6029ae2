import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, type PlatformUser } from '../platform/platformApi';
import { INITIAL_SESSION, sessionStore } from './store/sessionStore';
import { ADMIN_TEXTS, AdminPanel } from './AdminPanel';
import { EntryGate } from './EntryGate';
import { createSessionActions } from './store/session';
import { TEMP_PASSWORD_ALPHABET, toTeamUser } from './teamUser';
import { UserMenu } from './UserMenu';

const user = (over: Partial<PlatformUser> = {}): PlatformUser => ({
  id: 'u1',
  nome: 'Ana Souza',
  email: 'ana@orv.test',
  role: 'admin',
  ativo: true,
  temSenha: true,
  senhaTemporaria: false,
  resetSolicitado: false,
  resetLiberado: false,
  criadoEm: '',
  ultimoAcessoEm: null,
  cor: '#335577',
  ...over,
});

function fakeApi(over: Record<string, unknown> = {}) {
  let session = false;
  return {
    hasSession: () => session,
    login: vi.fn(async () => {
      session = true;
      return user();
    }),
    bootstrapSession: vi.fn(async () => user()),
    logout: vi.fn(() => void (session = false)),
    register: vi.fn(async () => undefined),
    changePassword: vi.fn(async () => user()),
    requestReset: vi.fn(async () => undefined),
    listUsers: vi.fn(async () => [user()]),
    createUser: vi.fn(async () => user({ id: 'u9', nome: 'Novo', role: 'membro', temSenha: false })),
    updateUser: vi.fn(async (id: string, patch: object) => ({ ...user({ id }), ...patch })),
    deleteUser: vi.fn(async () => undefined),
    setTempPassword: vi.fn(async (id: string) => user({ id, senhaTemporaria: true })),
    ...over,
  };
}

function renderGate(api: ReturnType<typeof fakeApi>) {
  const actions = createSessionActions(sessionStore, api as never);
  render(
    <QueryClientProvider client={new QueryClient()}>
      <EntryGate actions={actions} />
    </QueryClientProvider>,
  );
  return actions;
}

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

beforeEach(() => {
  sessionStore.setState(INITIAL_SESSION);
  // The splash's macro prefetch has no calculation service here; the gate ignores its failure.
  vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('entry gate forms', () => {
  it.each([
    [new ApiError(401, 'x'), 'E-mail ou senha inválidos.'],
    [new ApiError(403, 'inativo'), 'E-mail ou senha inválidos.'],
    [new TypeError('Failed to fetch'), 'Não foi possível conectar ao servidor. Tente de novo.'],
    [new ApiError(503, ''), 'Não foi possível conectar ao servidor. Tente de novo.'],
  ])('a sign-in failing with %s says %s', async (error, message) => {
    let reject = (_e: unknown) => undefined as void;
    const api = fakeApi({ login: vi.fn(() => new Promise((_r, fail) => (reject = fail))) });
    renderGate(api);
    await screen.findByRole('heading', { name: 'Entrar' });
    type('E-mail', ' ana@orv.test ');
    type('Senha', 'errada');
    click('Entrar');
    const button = screen.getByRole('button', { name: 'Entrar' });
    expect(button).toHaveProperty('disabled', true);
    expect(button.querySelector('.auth-spinner')).not.toBeNull();
    await act(async () => reject(error));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', message);
    expect(api.login).toHaveBeenCalledWith('ana@orv.test', 'errada');
  });

  it('a blank e-mail or password is answered by the form, not sent', async () => {
    const api = fakeApi();
    renderGate(api);
    await screen.findByRole('heading', { name: 'Entrar' });
    click('Entrar');
    expect((await screen.findByRole('alert')).textContent).toBe('Digite seu e-mail.');
    type('E-mail', 'ana@orv.test');
    click('Entrar');
    expect((await screen.findByRole('alert')).textContent).toBe('Digite sua senha.');
    expect(api.login).not.toHaveBeenCalled();
  });

  it('sends a temporary password to "Crie a sua senha" and checks the new one before calling', async () => {
    const api = fakeApi({
      login: vi.fn(async () => user({ senhaTemporaria: true })),
      changePassword: vi.fn().mockRejectedValueOnce(new ApiError(400, '')).mockResolvedValue(user()),
    });
    renderGate(api);
    await screen.findByRole('heading', { name: 'Entrar' });
    type('E-mail', 'ana@orv.test');
    type('Senha', 'Temp2345');
    click('Entrar');
    await screen.findByRole('heading', { name: 'Crie a sua senha' });
    expect(screen.getByText('ana@orv.test')).toBeTruthy();

    const attempts: [string, string, string][] = [
      ['12345', '12345', 'A senha precisa de ao menos 6 caracteres.'],
      ['123456', '123457', 'As senhas não conferem.'],
    ];
    for (const [nova, confirmacao, message] of attempts) {
      type('Nova senha', nova);
      type('Confirmar senha', confirmacao);
      click('Salvar e entrar');
      expect((await screen.findByRole('alert')).textContent).toBe(message);
    }
    expect(api.changePassword).not.toHaveBeenCalled();

    type('Confirmar senha', '123456');
    click('Salvar e entrar');
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Não foi possível salvar a senha. Tente de novo.'));
    click('Salvar e entrar');
    await screen.findByText('Preparando seu ambiente…');
    expect(api.changePassword).toHaveBeenLastCalledWith('123456');
  });

  it('the show/hide toggle reveals the password', async () => {
    renderGate(fakeApi());
    await screen.findByRole('heading', { name: 'Entrar' });
    const field = screen.getByLabelText('Senha');
    expect(field.getAttribute('type')).toBe('password');
    click('Mostrar senha');
    expect(field.getAttribute('type')).toBe('text');
    click('Ocultar senha');
    expect(field.getAttribute('type')).toBe('password');
  });

  it('the forgotten-password form answers the same whatever the address', async () => {
    const api = fakeApi({ requestReset: vi.fn(async () => Promise.reject(new ApiError(404, ''))) });
    renderGate(api);
    fireEvent.click(await screen.findByRole('button', { name: 'Esqueci minha senha' }));
    click('Enviar senha temporária');
    expect((await screen.findByRole('alert')).textContent).toBe('Digite seu e-mail.');
    expect(api.requestReset).not.toHaveBeenCalled();
    type('E-mail', 'ninguem@orv.test');
    click('Enviar senha temporária');
    expect((await screen.findByRole('status')).textContent).toBe(
      'Em breve você vai receber um email com uma senha temporária. Confira também o spam.',
    );
    expect(screen.getByRole('heading', { name: 'Entrar' })).toBeTruthy();
  });

  it('registration: blank fields, an existing e-mail, another failure, then success', async () => {
    const register = vi
      .fn()
      .mockRejectedValueOnce(new ApiError(409, ''))
      .mockRejectedValueOnce(new TypeError('offline'))
      .mockResolvedValue(undefined);
    renderGate(fakeApi({ register }));
    fireEvent.click(await screen.findByRole('button', { name: 'Criar login' }));
    type('Nome', 'Caio');
    click('Enviar solicitação');
    expect((await screen.findByRole('alert')).textContent).toBe('Preencha ao menos nome e e-mail.');
    type('E-mail', 'caio@orv.test');
    type('Telefone (celular)', '11987654321');
    expect(screen.getByLabelText('Telefone (celular)')).toHaveProperty('value', '(11) 98765-4321');
    click('Enviar solicitação');
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Já existe uma conta com este e-mail.'));
    click('Enviar solicitação');
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Não foi possível enviar agora. Tente de novo.'));
    click('Enviar solicitação');
    expect((await screen.findByRole('status')).textContent).toMatch(/^Solicitação enviada! /);
    expect(register).toHaveBeenLastCalledWith({
      nome: 'Caio',
      email: 'caio@orv.test',
      empresa: '',
      cargo: '',
      telefone: '(11) 98765-4321',
    });
  });

  it('a stored session goes through the splash; signing out returns to the form without the password', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const api = fakeApi();
      const actions = createSessionActions(sessionStore, api as never);
      await actions.login('ana@orv.test', 'x');
      sessionStore.setState((s) => ({ ...s, ready: false }));
      render(
        <QueryClientProvider client={new QueryClient()}>
          <EntryGate actions={actions} />
        </QueryClientProvider>,
      );
      await act(async () => {
        sessionStore.setState((s) => ({ ...s, ready: true }));
      });
      expect(screen.getByText('Preparando seu ambiente…')).toBeTruthy();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1100 + 280);
      });
      expect(sessionStore.getState().entered).toBe(true);
      expect(screen.queryByText('Preparando seu ambiente…')).toBeNull();
      await act(async () => actions.logout());
      expect(await screen.findByRole('heading', { name: 'Entrar' })).toBeTruthy();
      expect(screen.getByLabelText('Senha')).toHaveProperty('value', '');
      expect(screen.getByLabelText('E-mail')).toHaveProperty('value', 'ana@orv.test');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('user menu and administration panel', () => {
  const team = () => [
    toTeamUser(user()),
    toTeamUser(user({ id: 'm1', nome: 'Bruno Lima', role: 'membro', permissoes: { home: true, imoveis: false } })),
    toTeamUser(
      user({ id: 'p1', nome: '<b>Carla</b>', email: 'carla@x', role: 'membro', pendente: true, temSenha: false, empresa: '' }),
    ),
  ];

  function openPanel(api = fakeApi(), users = team(), currentUserId = 'u1') {
    sessionStore.setState({
      ...INITIAL_SESSION,
      users,
      currentUserId,
      user: users.find((u) => u.id === currentUserId) ?? null,
      ready: true,
      entered: true,
    });
    const actions = createSessionActions(sessionStore, api as never);
    const onClose = vi.fn();
    render(<AdminPanel actions={actions} onClose={onClose} />);
    return { api, onClose, panel: screen.getByRole('dialog') };
  }

  const card = (id: string) => document.querySelector<HTMLElement>(`[data-user-id="${id}"]`) as HTMLElement;

  it('shows the badge and the menu of an administrator with a pending registration', async () => {
    const users = team();
    sessionStore.setState({ ...INITIAL_SESSION, users, currentUserId: 'u1', user: users[0] ?? null, ready: true });
    render(<UserMenu actions={createSessionActions(sessionStore, fakeApi() as never)} />);
    expect(screen.getByTitle('1 cadastro(s) aguardando aprovação')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Ana/ }));
    const menu = screen.getByRole('menu');
    expect(within(menu).getByText('Ana Souza')).toBeTruthy();
    expect(within(menu).getByText('Admin')).toBeTruthy();
    expect(within(menu).getByRole('menuitem', { name: 'Administração' })).toBeTruthy();
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Sair' }));
    await waitFor(() => expect(sessionStore.getState().user).toBeNull());
  });

  it('counts people, lists requests as text with dashes, and closes on Escape', () => {
    const { onClose, panel } = openPanel();
    expect(panel.textContent).toContain('2 pessoa(s) · 1 pendente(s)');
    expect(screen.getByRole('heading', { name: 'Solicitações de cadastro (1)' })).toBeTruthy();
    const request = card('p1');
    expect(within(request).getByText('<b>Carla</b>')).toBeTruthy();
    expect(request.querySelector('b')).toBeNull();
    expect(within(request).getAllByText('—')).toHaveLength(3);
    expect(within(card('u1')).getByText('· você', { exact: false })).toBeTruthy();
    expect(within(card('u1')).getByText('Admin vê todas as abas.')).toBeTruthy();
    expect(within(card('u1')).queryByRole('button', { name: 'Rebaixar' })).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });

  it('a permission chip saves the whole map; a missing key shows on', async () => {
    const { api } = openPanel();
    const chips = within(card('m1')).getAllByRole('button', { pressed: true });
    expect(chips.map((c) => c.textContent)).toEqual(['Home', 'Internal', 'Teses', 'Multi-teses', 'CRM']);
    fireEvent.click(within(card('m1')).getByRole('button', { name: 'CRM' }));
    await waitFor(() =>
      expect(api.updateUser).toHaveBeenCalledWith('m1', {
        permissoes: { home: true, internal: true, imoveis: false, teses: true, multi: true, crm: false },
      }),
    );
  });

  it('refuses to demote the last administrator', () => {
    // Seen by an administrator whose own demotion has not reached this list yet.
    const users = team().map((u) => (u.id === 'u1' ? { ...u, role: 'membro' as const } : u));
    users.push(toTeamUser(user({ id: 'a2', nome: 'Dora', role: 'admin' })));
    const { api } = openPanel(fakeApi(), users);
    fireEvent.click(within(card('a2')).getByRole('button', { name: 'Rebaixar' }));
    expect(screen.getByRole('alert').textContent).toBe('É preciso ao menos um administrador.');
    expect(api.updateUser).not.toHaveBeenCalled();
  });

  it('approves a request: temporary password, access card, then the e-mail', async () => {
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const setTempPassword = vi.fn(async (id: string, _senha: string, enviarEmail: boolean) => {
      if (enviarEmail) throw new ApiError(400, 'smtp');
      return user({ id, nome: 'Carla', email: 'carla@x', senhaTemporaria: true });
    });
    openPanel(fakeApi({ setTempPassword }));
    fireEvent.click(within(card('p1')).getByRole('button', { name: 'Aprovar e criar acesso' }));
    await screen.findByText('Acesso criado, mas o envio de email não está configurado — copie e mande manual.');
    expect(screen.getByRole('heading', { name: 'Acesso pronto — envie para Carla' })).toBeTruthy();
    const [first, second] = setTempPassword.mock.calls;
    expect(first?.[2]).toBe(false);
    expect(second).toEqual(['p1', first?.[1], true]);
    const senha = first?.[1] ?? '';
    expect(senha).toMatch(new RegExp(`^[${TEMP_PASSWORD_ALPHABET}]{8}$`));

    click('Copiar dados de acesso');
    await screen.findByRole('button', { name: 'Copiado!' });
    expect(writeText).toHaveBeenCalledWith(
      `Acesso Orv Veltrano\nE-mail: carla@x\nSenha temporária: ${senha}\n(No 1º acesso o app pede pra criar a sua senha definitiva.)`,
    );
  });

  it('removing a member asks first, then clears that member\'s card; a new card starts uncopied', async () => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => undefined) }, configurable: true });
    const setTempPassword = vi.fn(async (id: string) => user({ id, nome: 'Bruno Lima', role: 'membro', senhaTemporaria: true }));
    const { api, onClose } = openPanel(fakeApi({ setTempPassword }));
    const setTemp = async (id: string) => {
      fireEvent.click(within(card(id)).getByRole('button', { name: 'Senha temporária' }));
      fireEvent.click(within(card(id)).getByRole('button', { name: 'Gerar' }));
      fireEvent.click(within(card(id)).getByRole('button', { name: 'Definir' }));
      await screen.findByRole('button', { name: 'Copiar dados de acesso' });
    };
    await setTemp('m1');
    click('Copiar dados de acesso');
    await screen.findByRole('button', { name: 'Copiado!' });
    await setTemp('m1');
    expect(screen.queryByRole('button', { name: 'Copiado!' })).toBeNull();

    fireEvent.click(within(card('m1')).getByRole('button', { name: 'Remover' }));
    expect(api.deleteUser).not.toHaveBeenCalled();
    const dialog = screen.getByRole('alertdialog', { name: 'Remover pessoa' });
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(onClose).not.toHaveBeenCalled(); // Escape closed the question, not the panel

    fireEvent.click(within(card('m1')).getByRole('button', { name: 'Remover' }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Remover' }));
    await waitFor(() => expect(api.deleteUser).toHaveBeenCalledWith('m1'));
    await waitFor(() => expect(screen.queryByRole('heading', { name: /^Acesso pronto/ })).toBeNull());
  });

  it.each([
    [new ApiError(400, ''), 'Envio de email ainda não configurado no servidor.'],
    [new TypeError('offline'), 'Não consegui enviar agora — copie e mande manual.'],
  ])('sending the card by e-mail failing with %s says so', async (error, message) => {
    const setTempPassword = vi.fn(async (id: string, _s: string, enviarEmail: boolean) => {
      if (enviarEmail) throw error;
      return user({ id, nome: 'Bruno Lima', senhaTemporaria: true });
    });
    openPanel(fakeApi({ setTempPassword }));
    fireEvent.click(within(card('m1')).getByRole('button', { name: 'Senha temporária' }));
    const field = within(card('m1')).getByPlaceholderText('senha temporária (mín. 4)');
    const definir = within(card('m1')).getByRole('button', { name: 'Definir' });
    fireEvent.change(field, { target: { value: ' abc ' } });
    expect(definir).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: ' abcd ' } });
    expect(definir).toHaveProperty('disabled', false);
    fireEvent.click(definir);
    await screen.findByRole('heading', { name: 'Acesso pronto — envie para Bruno Lima' });
    expect(setTempPassword).toHaveBeenCalledWith('m1', 'abcd', false);
    click('Enviar por email');
    expect(await screen.findByText(message)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Enviar por email' })).toHaveProperty('disabled', false);
  });

  it('adds a person: nothing for blank fields, a clear message for a taken e-mail, else a card', async () => {
    const createUser = vi
      .fn()
      .mockRejectedValueOnce(new ApiError(409, ''))
      .mockRejectedValueOnce(new ApiError(400, '{"erro":"E-mail inválido."}'))
      .mockRejectedValueOnce(new ApiError(400, ''))
      .mockResolvedValue(user({ id: 'n1', nome: 'Eva', email: 'eva@x', role: 'membro' }));
    const { api } = openPanel(fakeApi({ createUser }));
    const form = screen.getByRole('heading', { name: 'Adicionar pessoa' }).parentElement as HTMLElement;
    fireEvent.click(within(form).getByRole('button', { name: 'Criar' }));
    expect(createUser).not.toHaveBeenCalled();
    fireEvent.change(within(form).getByLabelText('Nome completo'), { target: { value: ' Eva ' } });
    fireEvent.change(within(form).getByLabelText('E-mail'), { target: { value: 'eva@x' } });
    fireEvent.click(within(form).getByRole('radio', { name: 'Admin' }));
    fireEvent.click(within(form).getByRole('button', { name: 'Criar' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Já existe um usuário com este e-mail.');
    // A refused address says what is wrong, in the platform's words when it gives them.
    fireEvent.click(within(form).getByRole('button', { name: 'Criar' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('E-mail inválido.'));
    fireEvent.click(within(form).getByRole('button', { name: 'Criar' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(ADMIN_TEXTS.invalidEmail));
    fireEvent.click(within(form).getByRole('button', { name: 'Criar' }));
    await screen.findByRole('heading', { name: /^Acesso pronto — envie para / });
    expect(createUser).toHaveBeenLastCalledWith({ nome: 'Eva', email: 'eva@x', role: 'admin', empresa: '', cargo: '', telefone: '' });
    expect(api.setTempPassword).toHaveBeenCalledWith('n1', expect.stringMatching(/^.{8}$/), false);
    expect(within(form).getByLabelText('Nome completo')).toHaveProperty('value', '');
    expect(within(form).getByRole('radio', { name: 'Membro' }).getAttribute('aria-checked')).toBe('true');
  });

  it('the inline editor saves trimmed fields plus the role', async () => {
    const { api } = openPanel();
    fireEvent.click(within(card('m1')).getByRole('button', { name: 'Editar' }));
    fireEvent.change(within(card('m1')).getByLabelText('Cargo'), { target: { value: '  Analista ' } });
    fireEvent.change(within(card('m1')).getByLabelText('Telefone'), { target: { value: '1198765432' } });
    fireEvent.click(within(card('m1')).getByRole('button', { name: 'Salvar' }));
    await waitFor(() =>
      expect(api.updateUser).toHaveBeenCalledWith('m1', {
        nome: 'Bruno Lima',
        email: 'ana@orv.test',
        empresa: '',
        cargo: 'Analista',
        telefone: '(11) 9876-5432',
        role: 'membro',
      }),
    );
  });
});
