import { useState } from 'react';
import { PhoneField, TextField } from './fields';
import type { TeamUser } from './teamUser';

export type Role = 'admin' | 'membro';

export function RoleChoice({ value, onChange }: { value: Role; onChange: (role: Role) => void }) {
  return (
    <div className="role-choice" role="radiogroup" aria-label="Papel">
      {(['membro', 'admin'] as const).map((role) => (
        <button
          key={role}
          type="button"
          role="radio"
          aria-checked={value === role}
          className={`role-choice-option${value === role ? ' is-on' : ''}`}
          onClick={() => onChange(role)}
        >
          {role === 'admin' ? 'Admin' : 'Membro'}
        </button>
      ))}
    </div>
  );
}

export interface ProfileEdit {
  nome: string;
  email: string;
  empresa: string;
  cargo: string;
  telefone: string;
  role: Role;
}

/** Inline profile editor of a request or a team card; saves trimmed texts plus the role. */
export function UserEditor({
  user,
  onSave,
  onCancel,
}: {
  user: TeamUser;
  onSave: (edit: ProfileEdit) => void;
  onCancel: () => void;
}) {
  const [edit, setEdit] = useState<ProfileEdit>({
    nome: user.nome,
    email: user.email,
    empresa: user.empresa,
    cargo: user.cargo,
    telefone: user.telefone,
    role: user.role,
  });
  const field = (key: Exclude<keyof ProfileEdit, 'role'>) => (value: string) => setEdit((e) => ({ ...e, [key]: value }));
  return (
    <div className="user-editor">
      <TextField label="Nome" value={edit.nome} onChange={field('nome')} />
      <TextField label="E-mail" type="email" value={edit.email} onChange={field('email')} />
      <TextField label="Empresa" value={edit.empresa} onChange={field('empresa')} />
      <TextField label="Cargo" value={edit.cargo} onChange={field('cargo')} />
      <PhoneField label="Telefone" value={edit.telefone} onChange={field('telefone')} />
      <RoleChoice value={edit.role} onChange={(role) => setEdit((e) => ({ ...e, role }))} />
      <div className="admin-actions">
        <button
          type="button"
          className="admin-btn admin-btn--primary"
          onClick={() =>
            onSave({
              nome: edit.nome.trim(),
              email: edit.email.trim(),
              empresa: edit.empresa.trim(),
              cargo: edit.cargo.trim(),
              telefone: edit.telefone.trim(),
              role: edit.role,
            })
          }
        >
          Salvar
        </button>
        <button type="button" className="admin-btn" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </div>
  );
}
