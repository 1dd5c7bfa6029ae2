import { useState } from 'react';
import { accessCardText } from './teamUser';

export interface AccessData {
  /** Distinguishes one card from the next, so a late answer never lands on a newer card. */
  seq: number;
  userId: string;
  nome: string;
  email: string;
  senha: string;
}

export type SendState = 'idle' | 'sending' | 'sent';

export function AccessCard(props: {
  access: AccessData;
  sendState: SendState;
  note: string | null;
  onSend: () => void;
  onClose: () => void;
}) {
  const { access } = props;
  const [copied, setCopied] = useState(false);
  const copy = () => {
    navigator.clipboard
      .writeText(accessCardText(access.email, access.senha))
      .then(() => setCopied(true))
      .catch(() => undefined);
  };
  const sendLabel = props.sendState === 'sending' ? 'Enviando…' : props.sendState === 'sent' ? 'Enviado ✓' : 'Enviar por email';
  return (
    <section className="access-card" aria-label="Acesso pronto">
      <header className="access-card-head">
        <h2>Acesso pronto — envie para {access.nome}</h2>
        <button type="button" className="admin-icon-btn" title="Fechar" aria-label="Fechar cartão" onClick={props.onClose}>
          ×
        </button>
      </header>
      <dl className="access-card-rows">
        <dt>E-mail</dt>
        <dd>{access.email}</dd>
        <dt>Senha temporária</dt>
        <dd className="access-card-secret">{access.senha}</dd>
      </dl>
      <div className="admin-actions">
        <button type="button" className="admin-btn admin-btn--primary" onClick={copy}>
          {copied ? 'Copiado!' : 'Copiar dados de acesso'}
        </button>
        <button type="button" className="admin-btn" disabled={props.sendState !== 'idle'} onClick={props.onSend}>
          {sendLabel}
        </button>
      </div>
      {props.note && <p className="admin-note">{props.note}</p>}
    </section>
  );
}
