import { useState, type FormEvent, type ReactNode } from 'react';
import { useStore } from '../common/store';
import { isApiError } from '../platform/platformApi';
import { shellStore } from '../shell/shellStore';
import { Messages, PasswordField, PhoneField, SubmitButton, TextField } from './fields';
import type { SessionActions } from './store/session';

export const TEXTS = {
  badCredentials: 'E-mail ou senha inválidos.',
  unreachable: 'Não foi possível conectar ao servidor. Tente de novo.',
  blankEmail: 'Digite seu e-mail.',
  blankPassword: 'Digite sua senha.',
  resetSent: 'Em breve você vai receber um email com uma senha temporária. Confira também o spam.',
  registerBlank: 'Preencha ao menos nome e e-mail.',
  registerSent:
    'Solicitação enviada! Assim que o administrador aprovar, você vai receber a senha temporária no seu email (confira também o spam).',
  registerExists: 'Já existe uma conta com este e-mail.',
  registerFailed: 'Não foi possível enviar agora. Tente de novo.',
  passwordShort: 'A senha precisa de ao menos 6 caracteres.',
  passwordMismatch: 'As senhas não conferem.',
  passwordFailed: 'Não foi possível salvar a senha. Tente de novo.',
} as const;

type Actions = Pick<SessionActions, 'login' | 'requestReset' | 'register' | 'setNewPassword'>;

export function BrandLogo() {
  const theme = useStore(shellStore, (s) => s.theme);
  return (
    <img
      className="auth-logo"
      src={theme === 'dark' ? '/orv_white.png' : '/orv_black.png'}
      alt="Orv Veltrano"
      draggable={false}
    />
  );
}

function Card({ title, children, onSubmit }: { title: string; children: ReactNode; onSubmit: () => Promise<void> | void }) {
  const submit = (e: FormEvent) => {
    e.preventDefault();
    void onSubmit();
  };
  return (
    <form className="auth-card" onSubmit={submit} noValidate>
      <BrandLogo />
      <h1 className="auth-title">{title}</h1>
      {children}
    </form>
  );
}

function useBusy() {
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };
  return [busy, run] as const;
}

export function LoginForm(props: {
  actions: Actions;
  email: string;
  senha: string;
  error: string | null;
  info: string | null;
  onEmail: (v: string) => void;
  onSenha: (v: string) => void;
  onError: (message: string | null) => void;
  onSignedIn: () => void;
  onMustChange: (userId: string) => void;
  onForgot: () => void;
  onRegister: () => void;
}) {
  const [busy, run] = useBusy();
  const submit = () => {
    // A blank field is answered here; the platform would only count a failed attempt.
    if (props.email.trim() === '') return props.onError(TEXTS.blankEmail);
    if (props.senha === '') return props.onError(TEXTS.blankPassword);
    return run(async () => {
      props.onError(null);
      const result = await props.actions.login(props.email.trim(), props.senha);
      if (result.status === 'ok') {
        props.onSenha('');
        props.onSignedIn();
      } else if (result.status === 'must-change') {
        props.onSenha('');
        props.onMustChange(result.userId);
      } else {
        props.onError(result.status === 'unreachable' ? TEXTS.unreachable : TEXTS.badCredentials);
      }
    });
  };
  return (
    <Card title="Entrar" onSubmit={submit}>
      <TextField label="E-mail" type="email" autoComplete="username" value={props.email} onChange={props.onEmail} autoFocus />
      <PasswordField label="Senha" autoComplete="current-password" value={props.senha} onChange={props.onSenha} />
      <Messages error={props.error} info={props.info} />
      <SubmitButton busy={busy}>Entrar</SubmitButton>
      <div className="auth-links">
        <button type="button" className="auth-link" onClick={props.onForgot}>
          Esqueci minha senha
        </button>
        <span>
          Não tem acesso?{' '}
          <button type="button" className="auth-link" onClick={props.onRegister}>
            Criar login
          </button>
        </span>
      </div>
    </Card>
  );
}

export function ForgotForm(props: {
  actions: Actions;
  email: string;
  onEmail: (v: string) => void;
  onSent: (info: string) => void;
  onBack: () => void;
}) {
  const [busy, run] = useBusy();
  const [error, setError] = useState<string | null>(null);
  const submit = () =>
    run(async () => {
      if (props.email.trim() === '') {
        setError(TEXTS.blankEmail);
        return;
      }
      await props.actions.requestReset(props.email);
      props.onSent(TEXTS.resetSent);
    });
  return (
    <Card title="Esqueci minha senha" onSubmit={submit}>
      <p className="auth-text">Digite seu e-mail de acesso. Se estiver cadastrado, enviamos uma senha temporária para ele.</p>
      <TextField label="E-mail" type="email" autoComplete="username" value={props.email} onChange={props.onEmail} autoFocus />
      <Messages error={error} />
      <SubmitButton busy={busy}>Enviar senha temporária</SubmitButton>
      <BackLink onBack={props.onBack} />
    </Card>
  );
}

const EMPTY_REGISTRATION = { nome: '', email: '', empresa: '', cargo: '', telefone: '' };

export function RegisterForm(props: { actions: Actions; onSent: (info: string) => void; onBack: () => void }) {
  const [busy, run] = useBusy();
  const [fields, setFields] = useState(EMPTY_REGISTRATION);
  const [error, setError] = useState<string | null>(null);
  const field = (key: keyof typeof EMPTY_REGISTRATION) => (value: string) => setFields((f) => ({ ...f, [key]: value }));
  const submit = () =>
    run(async () => {
      if (fields.nome.trim() === '' || fields.email.trim() === '') {
        setError(TEXTS.registerBlank);
        return;
      }
      setError(null);
      try {
        await props.actions.register(fields);
      } catch (e) {
        setError(isApiError(e) && e.status === 409 ? TEXTS.registerExists : TEXTS.registerFailed);
        return;
      }
      setFields(EMPTY_REGISTRATION);
      props.onSent(TEXTS.registerSent);
    });
  return (
    <Card title="Criar login" onSubmit={submit}>
      <p className="auth-text">Preencha seus dados. Assim que o administrador aprovar, você recebe a senha temporária no seu email.</p>
      <TextField label="Nome" autoComplete="name" value={fields.nome} onChange={field('nome')} autoFocus />
      <TextField label="E-mail" type="email" autoComplete="email" value={fields.email} onChange={field('email')} />
      <TextField label="Empresa" autoComplete="organization" value={fields.empresa} onChange={field('empresa')} />
      <TextField label="Cargo" autoComplete="organization-title" value={fields.cargo} onChange={field('cargo')} />
      <PhoneField label="Telefone (celular)" value={fields.telefone} onChange={field('telefone')} />
      <Messages error={error} />
      <SubmitButton busy={busy}>Enviar solicitação</SubmitButton>
      <BackLink onBack={props.onBack} />
    </Card>
  );
}

export function SetPasswordForm(props: {
  actions: Actions;
  userId: string;
  email: string | null;
  onDone: () => void;
  onBack: () => void;
}) {
  const [busy, run] = useBusy();
  const [senha, setSenha] = useState('');
  const [confirmacao, setConfirmacao] = useState('');
  const [error, setError] = useState<string | null>(null);
  const submit = () =>
    run(async () => {
      if (senha.length < 6) {
        setError(TEXTS.passwordShort);
        return;
      }
      if (senha !== confirmacao) {
        setError(TEXTS.passwordMismatch);
        return;
      }
      setError(null);
      try {
        await props.actions.setNewPassword(props.userId, senha);
      } catch {
        setError(TEXTS.passwordFailed);
        return;
      }
      setSenha('');
      setConfirmacao('');
      props.onDone();
    });
  return (
    <Card title="Crie a sua senha" onSubmit={submit}>
      <p className="auth-text">Sua senha é temporária. Escolha uma nova para continuar.</p>
      {props.email && <p className="auth-email">{props.email}</p>}
      <PasswordField
        label="Nova senha"
        placeholder="mínimo 6 caracteres"
        autoComplete="new-password"
        value={senha}
        onChange={setSenha}
        autoFocus
      />
      <PasswordField
        label="Confirmar senha"
        placeholder="repita a senha"
        autoComplete="new-password"
        value={confirmacao}
        onChange={setConfirmacao}
      />
      <Messages error={error} />
      <SubmitButton busy={busy}>Salvar e entrar</SubmitButton>
      <BackLink onBack={props.onBack} />
    </Card>
  );
}

function BackLink({ onBack }: { onBack: () => void }) {
  return (
    <button type="button" className="auth-link auth-back" onClick={onBack}>
      ← Voltar
    </button>
  );
}
