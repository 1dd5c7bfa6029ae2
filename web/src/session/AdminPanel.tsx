import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { ConfirmDialog } from '../common/ConfirmDialog';
import { PERMISSION_KEYS } from '../common/permissions';
import { useStore } from '../common/store';
import { isApiError } from '../platform/platformApi';
import { sessionStore } from './store/sessionStore';
import { AccessCard, type AccessData, type SendState } from './AccessCard';
import { Avatar } from './Avatar';
import { PhoneField, TextField } from './fields';
import type { SessionActions } from './store/session';
import {
  PERMISSION_LABELS,
  accountStatus,
  newTempPassword,
  permissionShown,
  profileLine,
  togglePermission,
  type TeamUser,
} from './teamUser';
import { RoleChoice, UserEditor, type ProfileEdit, type Role } from './UserEditor';

export const ADMIN_TEXTS = {
  emailNotConfigured: 'Envio de email ainda não configurado no servidor.',
  emailFailed: 'Não consegui enviar agora — copie e mande manual.',
  approvedEmailNotConfigured: 'Acesso criado, mas o envio de email não está configurado — copie e mande manual.',
  approvedEmailFailed: 'Acesso criado, mas não consegui enviar o email agora — copie e mande manual.',
  approveFailed: 'Não foi possível criar o acesso agora. Tente de novo.',
  userExists: 'Já existe um usuário com este e-mail.',
  createFailed: 'Não foi possível criar o acesso agora.',
  invalidEmail: 'E-mail inválido — confira o endereço (ex.: nome@empresa.com.br).',
  lastAdmin: 'É preciso ao menos um administrador.',
} as const;

/** What a 400 answer to a new person says, in the platform's words when it gives them. */
function refusedMessage(body: string): string {
  try {
    const parsed = JSON.parse(body) as { erro?: unknown; error?: unknown };
    const text = parsed.erro ?? parsed.error;
    if (typeof text === 'string' && text.trim()) return text.trim();
  } catch {
    // Not JSON: the generic message below.
  }
  return ADMIN_TEXTS.invalidEmail;
}

const EMPTY_NEW_PERSON = { nome: '', email: '', empresa: '', cargo: '', telefone: '', role: 'membro' as Role };
const dash = (text: string) => (text.trim() === '' ? '—' : text);
const ignore = () => undefined;

export function AdminPanel({ actions, onClose }: { actions: SessionActions; onClose: () => void }) {
  const users = useStore(sessionStore, (s) => s.users);
  const me = useStore(sessionStore, (s) => s.currentUserId);
  const [banner, setBanner] = useState<string | null>(null);
  const [access, setAccess] = useState<AccessData | null>(null);
  const [sendState, setSendState] = useState<SendState>('idle');
  const [note, setNote] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [tempFor, setTempFor] = useState<string | null>(null);
  const [tempValue, setTempValue] = useState('');
  const [person, setPerson] = useState(EMPTY_NEW_PERSON);
  const [creating, setCreating] = useState(false);
  const [removing, setRemoving] = useState<TeamUser | null>(null);
  const cancelRemoval = useCallback(() => setRemoving(null), []);
  const seq = useRef(0);
  const shownSeq = useRef(0);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const pending = users.filter((u) => u.pendente);
  const team = users.filter((u) => !u.pendente);
  const adminCount = users.filter((u) => u.role === 'admin').length;

  function showAccess(user: TeamUser, senha: string): AccessData {
    seq.current += 1;
    const data = { seq: seq.current, userId: user.id, nome: user.nome, email: user.email, senha };
    shownSeq.current = data.seq;
    setAccess(data);
    setSendState('idle');
    setNote(null);
    return data;
  }

  async function sendEmail(data: AccessData, afterApproval: boolean) {
    setSendState('sending');
    setNote(null);
    try {
      await actions.setTempPassword(data.userId, data.senha, true);
      if (shownSeq.current === data.seq) setSendState('sent');
    } catch (error) {
      if (shownSeq.current !== data.seq) return;
      const notConfigured = isApiError(error) && error.status === 400;
      setSendState('idle');
      setNote(
        afterApproval
          ? notConfigured
            ? ADMIN_TEXTS.approvedEmailNotConfigured
            : ADMIN_TEXTS.approvedEmailFailed
          : notConfigured
            ? ADMIN_TEXTS.emailNotConfigured
            : ADMIN_TEXTS.emailFailed,
      );
    }
  }

  async function approve(user: TeamUser) {
    const senha = newTempPassword();
    let approved: TeamUser;
    try {
      approved = await actions.setTempPassword(user.id, senha, false);
    } catch {
      setBanner(ADMIN_TEXTS.approveFailed);
      return;
    }
    setBanner(null);
    await sendEmail(showAccess(approved, senha), true);
  }

  async function createPerson() {
    if (person.nome.trim() === '' || person.email.trim() === '') return;
    setCreating(true);
    try {
      const created = await actions.addUser(person);
      const senha = newTempPassword();
      const ready = await actions.setTempPassword(created.id, senha, false);
      setPerson(EMPTY_NEW_PERSON);
      setBanner(null);
      showAccess(ready, senha);
    } catch (error) {
      if (isApiError(error) && error.status === 409) setBanner(ADMIN_TEXTS.userExists);
      else if (isApiError(error) && error.status === 400) setBanner(refusedMessage(error.body));
      else setBanner(ADMIN_TEXTS.createFailed);
    } finally {
      setCreating(false);
    }
  }

  async function setTemp(user: TeamUser) {
    const senha = tempValue.trim();
    if (senha.length < 4) return;
    try {
      const updated = await actions.setTempPassword(user.id, senha, false);
      setTempFor(null);
      setTempValue('');
      setBanner(null);
      showAccess(updated, senha);
    } catch {
      setBanner(ADMIN_TEXTS.createFailed);
    }
  }

  function demoteOrPromote(user: TeamUser) {
    if (user.role === 'admin') {
      if (adminCount <= 1) {
        setBanner(ADMIN_TEXTS.lastAdmin);
        return;
      }
      actions.updateUser(user.id, { role: 'membro' }).catch(ignore);
    } else {
      actions.updateUser(user.id, { role: 'admin' }).catch(ignore);
    }
  }

  async function removeConfirmed(user: TeamUser) {
    setRemoving(null);
    try {
      await actions.removeUser(user.id);
    } catch {
      return; // the list keeps the person; nothing else changed
    }
    // The access card of someone who no longer exists is of no use.
    if (access?.userId === user.id) {
      shownSeq.current = 0;
      setAccess(null);
    }
    if (editing === user.id) setEditing(null);
    if (tempFor === user.id) setTempFor(null);
  }

  const saveProfile = (user: TeamUser) => (edit: ProfileEdit) => {
    setEditing(null);
    actions.updateUser(user.id, edit).catch(ignore);
  };

  const personField = (key: 'nome' | 'email' | 'empresa' | 'cargo' | 'telefone') => (value: string) =>
    setPerson((p) => ({ ...p, [key]: value }));

  return createPortal(
    <div className="admin-panel" role="dialog" aria-modal="true" aria-label="Administração">
      <header className="admin-head">
        <h1>
          Administração <span className="admin-head-brand">· Orv</span>
        </h1>
        <span className="admin-head-count">
          {team.length} pessoa(s)
          {pending.length > 0 && ` · ${pending.length} pendente(s)`}
        </span>
        <button type="button" className="admin-btn admin-close" onClick={onClose}>
          × Fechar
        </button>
      </header>
      <div className="admin-body">
        {banner && (
          <p className="admin-banner" role="alert">
            {banner}
          </p>
        )}
        {access && (
          <AccessCard
            key={access.seq}
            access={access}
            sendState={sendState}
            note={note}
            onSend={() => void sendEmail(access, false)}
            onClose={() => {
              shownSeq.current = 0;
              setAccess(null);
            }}
          />
        )}

        {pending.length > 0 && (
          <section className="admin-section">
            <h2>Solicitações de cadastro ({pending.length})</h2>
            {pending.map((user) => (
              <article key={user.id} className="admin-card admin-request" data-user-id={user.id}>
                {editing === user.id ? (
                  <UserEditor user={user} onSave={saveProfile(user)} onCancel={() => setEditing(null)} />
                ) : (
                  <>
                    <dl className="admin-request-fields">
                      <dt>Nome</dt>
                      <dd>{dash(user.nome)}</dd>
                      <dt>E-mail</dt>
                      <dd>{dash(user.email)}</dd>
                      <dt>Empresa</dt>
                      <dd>{dash(user.empresa)}</dd>
                      <dt>Cargo</dt>
                      <dd>{dash(user.cargo)}</dd>
                      <dt>Telefone</dt>
                      <dd>{dash(user.telefone)}</dd>
                    </dl>
                    <div className="admin-actions">
                      <button type="button" className="admin-btn admin-btn--primary" onClick={() => void approve(user)}>
                        Aprovar e criar acesso
                      </button>
                      <button type="button" className="admin-btn" onClick={() => setEditing(user.id)}>
                        Editar
                      </button>
                      <button type="button" className="admin-btn admin-btn--danger" onClick={() => void removeConfirmed(user)}>
                        Recusar
                      </button>
                    </div>
                  </>
                )}
              </article>
            ))}
          </section>
        )}

        <section className="admin-section">
          <h2>Adicionar pessoa</h2>
          <form
            className="admin-card admin-add"
            onSubmit={(e) => {
              e.preventDefault();
              void createPerson();
            }}
            noValidate
          >
            <TextField label="Nome completo" value={person.nome} onChange={personField('nome')} />
            <TextField label="E-mail" type="email" value={person.email} onChange={personField('email')} />
            <TextField label="Empresa" value={person.empresa} onChange={personField('empresa')} />
            <TextField label="Cargo" value={person.cargo} onChange={personField('cargo')} />
            <PhoneField label="Telefone" value={person.telefone} onChange={personField('telefone')} />
            <RoleChoice value={person.role} onChange={(role) => setPerson((p) => ({ ...p, role }))} />
            <button type="submit" className="admin-btn admin-btn--primary" disabled={creating}>
              Criar
            </button>
          </form>
        </section>

        <section className="admin-section">
          <h2>Equipe</h2>
          {team.map((user) => {
            const own = user.id === me;
            return (
              <article key={user.id} className="admin-card team-card" data-user-id={user.id}>
                <div className="team-card-head">
                  <Avatar nome={user.nome} cor={user.cor} size={36} />
                  <div className="team-card-who">
                    <div className="team-card-name">
                      {user.nome}
                      {own && <span className="team-card-you"> · você</span>}
                    </div>
                    <div className="team-card-email">{user.email}</div>
                    <div className="team-card-profile">{profileLine(user)}</div>
                  </div>
                  <span className="team-card-status">{accountStatus(user)}</span>
                  <span className={`role-badge role-badge--${user.role}`}>{user.role === 'admin' ? 'Admin' : 'Membro'}</span>
                </div>
                <div className="team-card-perms">
                  <span className="team-card-perms-label">Abas visíveis</span>
                  {user.role === 'admin' ? (
                    <span className="team-card-perms-all">Admin vê todas as abas.</span>
                  ) : (
                    PERMISSION_KEYS.map((key) => {
                      const on = permissionShown(user, key);
                      return (
                        <button
                          key={key}
                          type="button"
                          className={`perm-chip${on ? ' is-on' : ''}`}
                          aria-pressed={on}
                          onClick={() => actions.updateUser(user.id, { permissoes: togglePermission(user, key) }).catch(ignore)}
                        >
                          {PERMISSION_LABELS[key]}
                        </button>
                      );
                    })
                  )}
                </div>
                {editing === user.id && (
                  <UserEditor user={user} onSave={saveProfile(user)} onCancel={() => setEditing(null)} />
                )}
                {tempFor === user.id && (
                  <div className="team-card-temp">
                    <input
                      type="text"
                      aria-label="Senha temporária"
                      placeholder="senha temporária (mín. 4)"
                      value={tempValue}
                      onChange={(e) => setTempValue(e.target.value)}
                    />
                    <button type="button" className="admin-btn" onClick={() => setTempValue(newTempPassword())}>
                      Gerar
                    </button>
                    <button
                      type="button"
                      className="admin-btn admin-btn--primary"
                      disabled={tempValue.trim().length < 4}
                      onClick={() => void setTemp(user)}
                    >
                      Definir
                    </button>
                  </div>
                )}
                <div className="admin-actions">
                  <button type="button" className="admin-btn" onClick={() => setEditing(editing === user.id ? null : user.id)}>
                    Editar
                  </button>
                  <button
                    type="button"
                    className="admin-btn"
                    onClick={() => {
                      setTempFor(tempFor === user.id ? null : user.id);
                      setTempValue('');
                    }}
                  >
                    Senha temporária
                  </button>
                  {!own && (
                    <>
                      <button type="button" className="admin-btn" onClick={() => actions.setActive(user.id, !user.ativo).catch(ignore)}>
                        {user.ativo ? 'Desativar' : 'Ativar'}
                      </button>
                      <button type="button" className="admin-btn" onClick={() => demoteOrPromote(user)}>
                        {user.role === 'admin' ? 'Rebaixar' : 'Tornar admin'}
                      </button>
                      {user.role !== 'admin' && (
                        <button type="button" className="admin-btn admin-btn--danger" onClick={() => setRemoving(user)}>
                          Remover
                        </button>
                      )}
                    </>
                  )}
                </div>
              </article>
            );
          })}
        </section>
      </div>
      {removing && (
        <ConfirmDialog
          title="Remover pessoa"
          confirmLabel="Remover"
          onConfirm={() => void removeConfirmed(removing)}
          onCancel={cancelRemoval}
        >
          Remover {removing.nome || removing.email} ({removing.email}) da equipe? A pessoa perde o acesso ao Orv Veltrano. Esta ação
          não pode ser desfeita.
        </ConfirmDialog>
      )}
    </div>,
    document.body,
  );
}
