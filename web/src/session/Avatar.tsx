import { initialsOf } from './teamUser';

export function Avatar({ nome, cor, size = 28 }: { nome: string; cor: string; size?: number }) {
  return (
    <span
      className="auth-avatar"
      style={{ background: cor || 'var(--accent)', width: size, height: size, fontSize: Math.round(size * 0.4) }}
      aria-hidden="true"
    >
      {initialsOf(nome)}
    </span>
  );
}
