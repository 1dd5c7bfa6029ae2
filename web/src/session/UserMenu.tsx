import { useEffect, useRef, useState } from 'react';
import { useStore } from '../common/store';
import { sessionStore } from './store/sessionStore';
import { AdminPanel } from './AdminPanel';
import { Avatar } from './Avatar';
import { sessionActions as defaultActions, type SessionActions } from './store/session';
import { firstName } from './teamUser';
import './auth.css';

export function UserMenu({ actions = defaultActions }: { actions?: SessionActions }) {
  const user = useStore(sessionStore, (s) => s.user);
  const users = useStore(sessionStore, (s) => s.users);
  const [menuOpen, setMenuOpen] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuOpen) return;
    const onDown = (e: PointerEvent) => {
      if (root.current && e.target instanceof Node && !root.current.contains(e.target)) setMenuOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenuOpen(false);
    };
    document.addEventListener('pointerdown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [menuOpen]);

  if (!user) return null;
  const isAdmin = user.role === 'admin';
  const pending = isAdmin ? users.filter((u) => u.pendente).length : 0;
  const openPanel = () => {
    setMenuOpen(false);
    setPanelOpen(true);
  };

  return (
    <div className="user-menu" ref={root}>
      {pending > 0 && (
        <button
          type="button"
          className="user-menu-badge"
          title={`${pending} cadastro(s) aguardando aprovação`}
          onClick={openPanel}
        >
          {pending}
        </button>
      )}
      <button
        type="button"
        className="user-menu-button"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={() => setMenuOpen(!menuOpen)}
      >
        <Avatar nome={user.nome} cor={user.cor} size={24} />
        <span className="user-menu-name">{firstName(user.nome)}</span>
      </button>
      {menuOpen && (
        <div className="user-menu-popup" role="menu">
          <div className="user-menu-who">
            <Avatar nome={user.nome} cor={user.cor} size={36} />
            <div>
              <div className="user-menu-fullname">{user.nome}</div>
              <div className="user-menu-email">{user.email}</div>
              <span className={`role-badge role-badge--${user.role}`}>{isAdmin ? 'Admin' : 'Membro'}</span>
            </div>
          </div>
          {isAdmin && (
            <button type="button" role="menuitem" className="user-menu-item" onClick={openPanel}>
              Administração
            </button>
          )}
          <button
            type="button"
            role="menuitem"
            className="user-menu-item"
            onClick={() => {
              setMenuOpen(false);
              setPanelOpen(false);
              void actions.logout();
            }}
          >
            Sair
          </button>
        </div>
      )}
      {panelOpen && isAdmin && <AdminPanel actions={actions} onClose={() => setPanelOpen(false)} />}
    </div>
  );
}
