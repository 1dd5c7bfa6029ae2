// The local form of a platform account and the small text rules of the account screens.

import { PERMISSION_KEYS, type PermissionKey } from '../common/permissions';
import type { PlatformUser } from '../platform/platformApi';

export interface TeamUser {
  id: string;
  nome: string;
  email: string;
  role: 'admin' | 'membro';
  ativo: boolean;
  /** The platform says a password is set. */
  temSenha: boolean;
  senhaTemporaria: boolean;
  resetSolicitado: boolean;
  resetLiberado: boolean;
  criadoEm: string;
  ultimoAcessoEm: string | null;
  cor: string;
  empresa: string;
  cargo: string;
  telefone: string;
  pendente: boolean;
  permissoes: Record<PermissionKey, boolean>;
}

export const PERMISSION_LABELS: Record<PermissionKey, string> = {
  home: 'Home',
  internal: 'Internal',
  imoveis: 'Imóveis',
  teses: 'Teses',
  multi: 'Multi-teses',
  crm: 'CRM',
};

// An account the platform sent without a map sees only the two read-only views.
const DEFAULT_PERMISSOES: Record<PermissionKey, boolean> = {
  home: true,
  internal: true,
  imoveis: false,
  teses: false,
  multi: false,
  crm: false,
};

export function toTeamUser(user: PlatformUser): TeamUser {
  return {
    id: user.id,
    nome: user.nome ?? '',
    email: user.email ?? '',
    role: user.role === 'admin' ? 'admin' : 'membro',
    ativo: Boolean(user.ativo),
    temSenha: Boolean(user.temSenha),
    senhaTemporaria: Boolean(user.senhaTemporaria),
    resetSolicitado: Boolean(user.resetSolicitado),
    resetLiberado: Boolean(user.resetLiberado),
    criadoEm: user.criadoEm ?? '',
    ultimoAcessoEm: user.ultimoAcessoEm ?? null,
    cor: user.cor ?? '',
    empresa: user.empresa ?? '',
    cargo: user.cargo ?? '',
    telefone: user.telefone ?? '',
    pendente: user.pendente ?? false,
    // A present map is kept as sent: a missing key inside it still counts as allowed.
    permissoes: (user.permissoes ?? { ...DEFAULT_PERMISSOES }) as Record<PermissionKey, boolean>,
  };
}

/** Whether a chip of the team card shows the permission on: anything but an explicit false. */
export function permissionShown(user: TeamUser, key: PermissionKey): boolean {
  return user.permissoes[key] !== false;
}

/** The whole map with one permission flipped, every key written out. */
export function togglePermission(user: TeamUser, key: PermissionKey): Record<PermissionKey, boolean> {
  const next = {} as Record<PermissionKey, boolean>;
  for (const k of PERMISSION_KEYS) next[k] = k === key ? !permissionShown(user, k) : permissionShown(user, k);
  return next;
}

export function maskPhone(text: string): string {
  const d = text.replace(/\D/g, '').slice(0, 11);
  if (d.length === 0) return '';
  if (d.length <= 2) return `(${d}`;
  if (d.length <= 6) return `(${d.slice(0, 2)}) ${d.slice(2)}`;
  if (d.length <= 10) return `(${d.slice(0, 2)}) ${d.slice(2, 6)}-${d.slice(6)}`;
  return `(${d.slice(0, 2)}) ${d.slice(2, 7)}-${d.slice(7)}`;
}

const graphemes = new Intl.Segmenter('pt-BR', { granularity: 'grapheme' });

/** The first `count` user-perceived characters: an emoji or an accented letter stays whole. */
function leadingGraphemes(word: string, count: number): string {
  let out = '';
  let taken = 0;
  for (const { segment } of graphemes.segment(word)) {
    if (taken === count) break;
    out += segment;
    taken += 1;
  }
  return out;
}

export function initialsOf(nome: string): string {
  const words = nome.trim().split(/\s+/).filter(Boolean);
  const first = words[0];
  const last = words[words.length - 1];
  if (!first || !last) return '?';
  if (words.length === 1) return leadingGraphemes(first, 2).toUpperCase();
  return `${leadingGraphemes(first, 1)}${leadingGraphemes(last, 1)}`.toUpperCase();
}

export function firstName(nome: string): string {
  return nome.trim().split(/\s+/)[0] ?? '';
}

// No I, L, O, l, o, 0 or 1: a password read aloud or copied by hand survives.
export const TEMP_PASSWORD_ALPHABET = 'ABCDEFGHJKMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789';

export function newTempPassword(random: (bytes: Uint8Array) => void = (b) => crypto.getRandomValues(b)): string {
  const n = TEMP_PASSWORD_ALPHABET.length;
  // Bytes at or above the largest multiple of n are redrawn so every character is equally likely.
  const limit = 256 - (256 % n);
  let out = '';
  const byte = new Uint8Array(1);
  while (out.length < 8) {
    random(byte);
    const value = byte[0] ?? 255;
    if (value < limit) out += TEMP_PASSWORD_ALPHABET[value % n];
  }
  return out;
}

export type AccountStatus = 'aguardando aprovação' | 'inativo' | 'sem senha' | 'senha temporária' | 'ativo';

export function accountStatus(user: TeamUser): AccountStatus {
  if (user.pendente) return 'aguardando aprovação';
  if (!user.ativo) return 'inativo';
  if (!user.temSenha) return 'sem senha';
  if (user.senhaTemporaria) return 'senha temporária';
  return 'ativo';
}

export function profileLine(user: Pick<TeamUser, 'empresa' | 'cargo' | 'telefone'>): string {
  const parts = [user.empresa, user.cargo, user.telefone].filter((p) => p.trim() !== '');
  return parts.length > 0 ? parts.join(' · ') : 'sem perfil';
}

/** The four lines an administrator hands to a new person. */
export function accessCardText(email: string, senha: string): string {
  return [
    'Acesso Orv Veltrano',
    `E-mail: ${email}`,
    `Senha temporária: ${senha}`,
    '(No 1º acesso o app pede pra criar a sua senha definitiva.)',
  ].join('\n');
}
