import { useEffect, useState } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { isDesktopHost } from '../common/host';
import { useStore } from '../common/store';
import { sessionStore } from './store/sessionStore';
import { WindowControls } from '../shell/WindowControls';
import { hydrateAll, prefetchAll, runSplash, startEnteredActivities } from './store/entrySteps';
import { sessionActions as defaultActions, type SessionActions } from './store/session';
import { BrandLogo, ForgotForm, LoginForm, RegisterForm, SetPasswordForm } from './SignInForms';
import './auth.css';

export type GateStage = 'boot' | 'login' | 'forgot' | 'register' | 'set' | 'splash';

/** Outside queries the shell wants warm before it shows, besides the areas' own steps. */
export type GatePrefetch = (client: QueryClient) => Promise<unknown>;

const noPrefetch: GatePrefetch = () => Promise.resolve();

function Splash({ onEntered, prefetch }: { onEntered: () => void; prefetch: GatePrefetch }) {
  const client = useQueryClient();
  const offline = useStore(sessionStore, (s) => s.offline);
  const [pct, setPct] = useState(6);
  useEffect(() => {
    const run = runSplash({
      prefetch: () => prefetchAll([() => prefetch(client)]),
      hydrate: hydrateAll,
      onProgress: setPct,
      onDone: onEntered,
    });
    return run.cancel;
  }, [client, onEntered, prefetch]);
  return (
    <div className="gate-splash">
      <BrandLogo />
      <p className="gate-splash-text">Preparando seu ambiente…</p>
      {offline && (
        <p className="gate-splash-offline" role="status">
          Sem conexão com o servidor · abrindo com os dados deste computador
        </p>
      )}
      <div className="gate-progress" role="progressbar" aria-valuenow={pct} aria-valuemin={0} aria-valuemax={100}>
        <div className="gate-progress-bar" style={{ width: `${pct}%` }} />
      </div>
    </div>
  );
}

/** The full-window layer over the shell until the session is entered. */
export function EntryGate({
  actions = defaultActions,
  prefetch = noPrefetch,
}: {
  actions?: SessionActions;
  prefetch?: GatePrefetch;
}) {
  const ready = useStore(sessionStore, (s) => s.ready);
  const entered = useStore(sessionStore, (s) => s.entered);
  const current = useStore(sessionStore, (s) => s.user);
  const unreachable = useStore(sessionStore, (s) => s.offline && s.user === null);
  const [stage, setStage] = useState<GateStage>('boot');
  const [email, setEmail] = useState('');
  const [senha, setSenha] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [pendingUserId, setPendingUserId] = useState<string | null>(null);
  // The last signed-in e-mail prefills the form after a sign-out.
  const [knownEmail, setKnownEmail] = useState<string | null>(null);
  if (current && current.email !== knownEmail) setKnownEmail(current.email);

  useEffect(() => {
    void actions.bootstrap();
  }, [actions]);

  // Leaving the session sends the gate back to its start, without the typed secrets.
  const [wasEntered, setWasEntered] = useState(entered);
  if (wasEntered !== entered) {
    setWasEntered(entered);
    if (!entered) {
      setStage('boot');
      setSenha('');
      setError(null);
      setInfo(null);
    }
  }

  if (stage === 'boot' && ready && !entered) {
    if (actions.sessionValid()) setStage('splash');
    else if (current?.senhaTemporaria) {
      setPendingUserId(current.id);
      setEmail(current.email);
      setStage('set');
    } else {
      const prefill = current?.email ?? knownEmail;
      if (prefill) setEmail(prefill);
      setStage('login');
    }
  }

  useEffect(() => {
    if (entered) return startEnteredActivities();
  }, [entered]);

  if (entered) return null;

  const toLogin = (message: string | null = null) => {
    setError(null);
    setInfo(message);
    setStage('login');
  };

  let content;
  switch (stage) {
    case 'boot':
      content = <div className="gate-boot" aria-busy="true" />;
      break;
    case 'splash':
      content = <Splash onEntered={actions.enter} prefetch={prefetch} />;
      break;
    case 'forgot':
      content = <ForgotForm actions={actions} email={email} onEmail={setEmail} onSent={toLogin} onBack={() => toLogin()} />;
      break;
    case 'register':
      content = <RegisterForm actions={actions} onSent={toLogin} onBack={() => toLogin()} />;
      break;
    case 'set':
      content = (
        <SetPasswordForm
          actions={actions}
          userId={pendingUserId ?? current?.id ?? ''}
          email={current?.email ?? (email || null)}
          onDone={() => setStage('splash')}
          onBack={() => {
            setPendingUserId(null);
            toLogin();
          }}
        />
      );
      break;
    default:
      content = (
        <LoginForm
          actions={actions}
          email={email}
          senha={senha}
          error={error}
          info={info ?? (unreachable ? 'Sem conexão com o servidor. Entre quando ele voltar.' : null)}
          onEmail={setEmail}
          onSenha={setSenha}
          onError={(message) => {
            setError(message);
            if (message) setInfo(null);
          }}
          onSignedIn={() => setStage('splash')}
          onMustChange={(userId) => {
            setPendingUserId(userId);
            setStage('set');
          }}
          onForgot={() => {
            setError(null);
            setInfo(null);
            setStage('forgot');
          }}
          onRegister={() => {
            setError(null);
            setInfo(null);
            setStage('register');
          }}
        />
      );
  }

  return (
    <div className="entry-gate" data-stage={stage}>
      {isDesktopHost() && stage !== 'splash' && (
        <div className="gate-window-controls">
          <WindowControls />
        </div>
      )}
      {content}
    </div>
  );
}
