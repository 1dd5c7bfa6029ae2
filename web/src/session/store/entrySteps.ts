// What happens between a sign-in and the open shell. The stores of the other areas register
// their steps here, so the gate needs to know none of them:
// - prefetch: outside queries worth having before the shell shows (waited at most 3.5 s);
// - hydrate: shared values read from the platform, all at once;
// - afterHydrate: steps that need the hydrated values, in order;
// - whileEntered: started once the gate is passed; the function returned stops it on sign-out;
// - beforeSignOut: what still needs the session (sending what waits), waited a short while;
// - onSignOut: putting away what belonged to the user who leaves, before anyone else signs in.
// A session opened while the server was unreachable runs hydrate and afterHydrate again once
// the server confirms it.

type Step = () => unknown;
type Activity = () => (() => void) | void;

const steps = {
  prefetch: new Set<Step>(),
  hydrate: new Set<Step>(),
  afterHydrate: new Set<Step>(),
  whileEntered: new Set<Activity>(),
  beforeSignOut: new Set<Step>(),
  onSignOut: new Set<Step>(),
};

function register<T>(set: Set<T>, item: T): () => void {
  set.add(item);
  return () => set.delete(item);
}

export const entrySteps = {
  onPrefetch: (step: Step) => register(steps.prefetch, step),
  onHydrate: (step: Step) => register(steps.hydrate, step),
  onAfterHydrate: (step: Step) => register(steps.afterHydrate, step),
  whileEntered: (activity: Activity) => register(steps.whileEntered, activity),
  beforeSignOut: (step: Step) => register(steps.beforeSignOut, step),
  onSignOut: (step: Step) => register(steps.onSignOut, step),
};

export const SIGN_OUT_BUDGET_MS = 2500;

// A step that throws synchronously or rejects is the same ignored failure.
const settle = (step: Step): Promise<unknown> => Promise.resolve().then(step).catch(() => undefined);

export function prefetchAll(extra: Step[] = []): Promise<unknown> {
  return Promise.all([...extra, ...steps.prefetch].map(settle));
}

export async function hydrateAll(): Promise<void> {
  await Promise.all([...steps.hydrate].map(settle));
  for (const step of steps.afterHydrate) await settle(step);
}

/** The last steps with the session, each given at most `budgetMs`, then the put-away steps. */
export async function signOutAll(budgetMs: number = SIGN_OUT_BUDGET_MS): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const budget = new Promise<void>((resolve) => (timer = setTimeout(resolve, budgetMs)));
  await Promise.race([Promise.all([...steps.beforeSignOut].map(settle)), budget]);
  clearTimeout(timer);
  for (const step of steps.onSignOut) {
    try {
      step();
    } catch {
      // One area failing leaves the others to put their part away.
    }
  }
}

/** Starts every activity of an entered session; the result stops them all. */
export function startEnteredActivities(): () => void {
  const stops: (() => void)[] = [];
  for (const activity of steps.whileEntered) {
    try {
      const stop = activity();
      if (typeof stop === 'function') stops.push(stop);
    } catch {
      // One area failing to start leaves the others running.
    }
  }
  return () => {
    for (const stop of stops) {
      try {
        stop();
      } catch {
        // Same as above.
      }
    }
  };
}

export const SPLASH = {
  startPct: 6,
  stepPct: 6,
  stepMs: 110,
  capPct: 92,
  prefetchBudgetMs: 3500,
  minStayMs: 1100,
  exitMs: 280,
} as const;

export interface SplashRun {
  cancel(): void;
}

/**
 * The splash stage: the bar grows while the prefetch (capped), the hydration and the
 * minimum stay run together; then the bar fills and the session is entered a moment later.
 */
export function runSplash(options: {
  prefetch: () => Promise<unknown>;
  hydrate: () => Promise<unknown>;
  onProgress: (pct: number) => void;
  onDone: () => void;
}): SplashRun {
  let cancelled = false;
  const timers: ReturnType<typeof setTimeout>[] = [];
  const wait = (ms: number) => new Promise<void>((resolve) => timers.push(setTimeout(resolve, ms)));

  let pct: number = SPLASH.startPct;
  options.onProgress(pct);
  const ticker = setInterval(() => {
    pct = Math.min(SPLASH.capPct, pct + SPLASH.stepPct);
    options.onProgress(pct);
    if (pct >= SPLASH.capPct) clearInterval(ticker);
  }, SPLASH.stepMs);

  const guard = (work: () => Promise<unknown>) => Promise.resolve().then(work).catch(() => undefined);
  void Promise.all([
    Promise.race([guard(options.prefetch), wait(SPLASH.prefetchBudgetMs)]),
    guard(options.hydrate),
    wait(SPLASH.minStayMs),
  ]).then(async () => {
    if (cancelled) return;
    clearInterval(ticker);
    options.onProgress(100);
    await wait(SPLASH.exitMs);
    if (!cancelled) options.onDone();
  });

  return {
    cancel() {
      cancelled = true;
      clearInterval(ticker);
      timers.forEach(clearTimeout);
    },
  };
}
