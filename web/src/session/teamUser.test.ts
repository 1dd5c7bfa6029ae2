import { describe, expect, it } from 'vitest';
import { hasPermission } from '../common/permissions';
import type { PlatformUser } from '../platform/platformApi';
import {
  TEMP_PASSWORD_ALPHABET,
  accessCardText,
  accountStatus,
  initialsOf,
  maskPhone,
  newTempPassword,
  profileLine,
  toTeamUser,
  togglePermission,
} from './teamUser';

const platformUser = (over: Partial<PlatformUser> = {}): PlatformUser => ({
  id: 'u1',
  nome: 'Ana Souza',
  email: 'ana@orv.test',
  role: 'membro',
  ativo: true,
  temSenha: true,
  senhaTemporaria: false,
  resetSolicitado: false,
  resetLiberado: false,
  criadoEm: '2026-01-01T00:00:00Z',
  ultimoAcessoEm: null,
  cor: '#336699',
  ...over,
});

describe('maskPhone', () => {
  it.each([
    ['11987654321', '(11) 98765-4321'],
    ['1198765432', '(11) 9876-5432'],
    ['119', '(11) 9'],
    ['1', '(1'],
    ['11', '(11'],
    ['119876', '(11) 9876'],
    ['1198765', '(11) 9876-5'],
    ['119876543210', '(11) 98765-4321'],
    ['(11) 98765-432', '(11) 9876-5432'],
    ['abc', ''],
  ])('%s → %s', (typed, shown) => {
    expect(maskPhone(typed)).toBe(shown);
  });
});

describe('initialsOf', () => {
  it.each([
    ['alfa', 'AL'],
    ['alfa beta gama', 'AG'],
    ['  ana   souza ', 'AS'],
    ['', '?'],
    ['   ', '?'],
    // Whole grapheme clusters: no half of a surrogate pair or of a joined emoji.
    ['Ana 👩🏽‍💻', 'A👩🏽‍💻'],
    ['João Silva 🇧🇷', 'J🇧🇷'],
    ['👍🏽', '👍🏽'],
    ['e\u0301rica', 'E\u0301R'],
  ])('%j → %s', (nome, initials) => {
    expect(initialsOf(nome)).toBe(initials);
  });
});

describe('newTempPassword', () => {
  it('draws 8 characters from the 55 unambiguous ones', () => {
    expect(TEMP_PASSWORD_ALPHABET).toHaveLength(55);
    expect(TEMP_PASSWORD_ALPHABET).not.toMatch(/[ILOlo01]/);
    for (let i = 0; i < 200; i++) {
      const senha = newTempPassword();
      expect(senha).toHaveLength(8);
      for (const c of senha) expect(TEMP_PASSWORD_ALPHABET).toContain(c);
    }
  });

  it('redraws the bytes that would favour the first characters', () => {
    // 220 = 4 × 55: bytes from 220 up would map to A..K a fifth time.
    const bytes = [255, 220, 0, 54, 219, 221, 55, 1, 2, 3, 110];
    let i = 0;
    const senha = newTempPassword((b) => {
      b[0] = bytes[i++] ?? 0;
    });
    expect(senha).toBe('A99ABCDA');
    expect(i).toBe(11);
  });
});

describe('toTeamUser and the team card texts', () => {
  it('fills the absent fields and gives a user without a map only the two views', () => {
    const user = toTeamUser(platformUser());
    expect(user).toMatchObject({ empresa: '', cargo: '', telefone: '', pendente: false, temSenha: true });
    expect(user.permissoes).toEqual({ home: true, internal: true, imoveis: false, teses: false, multi: false, crm: false });
    expect(hasPermission(user, 'imoveis')).toBe(false);
    expect(toTeamUser(platformUser({ temSenha: false })).temSenha).toBe(false);
  });

  it('keeps a present map, where a missing key is allowed; one click writes the whole map', () => {
    const user = toTeamUser(platformUser({ permissoes: { home: true, imoveis: false } }));
    expect(hasPermission(user, 'crm')).toBe(true);
    expect(togglePermission(user, 'crm')).toEqual({
      home: true,
      internal: true,
      imoveis: false,
      teses: true,
      multi: true,
      crm: false,
    });
    expect(togglePermission(user, 'imoveis').imoveis).toBe(true);
  });

  it.each([
    [{ pendente: true, ativo: false, temSenha: false }, 'aguardando aprovação'],
    [{ ativo: false, temSenha: false }, 'inativo'],
    [{ temSenha: false, senhaTemporaria: true }, 'sem senha'],
    [{ senhaTemporaria: true }, 'senha temporária'],
    [{}, 'ativo'],
  ])('status of %j is %s', (over, status) => {
    expect(accountStatus(toTeamUser(platformUser(over)))).toBe(status);
  });

  it('joins the profile and writes the access card', () => {
    expect(profileLine({ empresa: 'Orv', cargo: '', telefone: '(11) 9' })).toBe('Orv · (11) 9');
    expect(profileLine({ empresa: ' ', cargo: '', telefone: '' })).toBe('sem perfil');
    expect(accessCardText('a@b', 'Xy23abcd').split('\n')).toEqual([
      'Acesso Orv Veltrano',
      'E-mail: a@b',
      'Senha temporária: Xy23abcd',
      '(No 1º acesso o app pede pra criar a sua senha definitiva.)',
    ]);
  });
});

describe('hasPermission', () => {
  it.each([
    [null, 'home', false],
    [{ role: 'admin', permissoes: { crm: false } }, 'crm', true],
    [{ role: 'membro', permissoes: { crm: false } }, 'crm', false],
    [{ role: 'membro', permissoes: {} }, 'crm', true],
    [{ role: 'membro' }, 'teses', true],
  ] as const)('%j may use %s: %s', (user, key, allowed) => {
    expect(hasPermission(user, key)).toBe(allowed);
  });
});

