export type PermissionKey = 'home' | 'internal' | 'imoveis' | 'teses' | 'multi' | 'crm';

export const PERMISSION_KEYS: readonly PermissionKey[] = [
  'home',
  'internal',
  'imoveis',
  'teses',
  'multi',
  'crm',
];

/** The part of a platform user that decides what it may open. */
export interface PermissionHolder {
  role: 'admin' | 'membro' | string;
  permissoes?: Partial<Record<PermissionKey, boolean>> | null;
}

/** False without a user, true for admins, otherwise true unless the key is exactly false. */
export function hasPermission(
  user: PermissionHolder | null | undefined,
  key: PermissionKey,
): boolean {
  if (!user) return false;
  if (user.role === 'admin') return true;
  return user.permissoes?.[key] !== false;
}
