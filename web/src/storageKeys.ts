// Every key this interface keeps in local storage, in "orv-kv" or on the platform's
// key-value space, in one table so two areas never pick the same one. The areas read their
// keys from here; the platform layer knows only its own (the session tokens), which this
// table lists too. A KV key is the storage key without "orv." and without ".v<digits>".

import { ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY } from './platform/platformApi';

export const STORAGE_KEYS = {
  properties: 'orv.equity.theses.v1',
  /** Before edits were kept per user: adopted by the first user who signs in. */
  pendingPushes: 'orv.equity.pending.v1',
  pendingDeletes: 'orv.equity.deleted.v1',
  tabs: 'orv.equity.session.v1',
  accessToken: ACCESS_TOKEN_KEY,
  refreshToken: REFRESH_TOKEN_KEY,
  /** The last signed-in user's public profile, so the workspace opens while the server is down. */
  lastUser: 'orv.central.user.v1',
  openModes: 'orv.app.openmodes.v1',
  activeMode: 'orv.app.activemode.v1',
  home: 'orv.app.home.v1',
  internal: 'orv.app.internal.v1',
  legacyTopMode: 'orv.app.topmode.v2',
  crmSubtab: 'orv.crm.subtab.v1',
  theme: 'orv-theme',
  empresas: 'orv.empresas.v1',
  empresasSeedVersion: 'orv.empresas.seedver',
  crmBoard: 'orv.crm.v1',
  crmStageUi: 'orv.crm.stageui.v1',
  crmContatos: 'orv.crm.contatos.v1',
  crmOportunidades: 'orv.crm.oportunidades.v1',
  crmParticipacoes: 'orv.crm.participacoes.v1',
  crmAtividades: 'orv.crm.atividades.v1',
  crmTarefas: 'orv.crm.tarefas.v1',
  multiteses: 'orv.multiteses.v1',
  tesesUi: 'orv.teses.ui.v1',
  chatConversas: 'orv.chat.conversas.v1',
  chatMensagens: 'orv.chat.mensagens.v1',
  chatReads: 'orv.chat.reads.v1',
  chatUnread: 'orv.chat.unread.v1',
  chatFav: 'orv.chat.fav.v1',
  chatArquivados: 'orv.chat.arquivados.v1',
  chatOcultas: 'orv.chat.ocultas.v1',
  /** Document uploads and removals the platform has not taken yet. */
  documentsPending: 'orv.docs.pending.v1',
} as const;

/** Records of "orv-kv". */
export const LOCAL_DB_KEYS = {
  /** The whole list in one record: read once to move it to one record per property. */
  properties: 'theses',
  propertyPrefix: 'theses/',
  /** The platform version an unpushed edit started from, per property id. */
  pushBasePrefix: 'theses-base/',
  /** Before the tabs were kept per user: adopted by the first user who signs in. */
  tabs: 'session',
} as const;

// What one user works on is kept under keys naming that user, so the next person on the same
// browser neither sees it nor sends it under their own sign-in.
const userPart = (userId: string) => encodeURIComponent(userId);

/** Local storage keys of one user's workspace and unpushed edits. */
export function userStorageKeys(userId: string) {
  const u = userPart(userId);
  return {
    tabs: `orv.equity.session.${u}.v1`,
    pendingPushes: `orv.equity.pending.${u}.v1`,
    pendingDeletes: `orv.equity.deleted.${u}.v1`,
  };
}

/** "orv-kv" records of one user (none of these prefixes is a prefix of another area's). */
export function userDbKeys(userId: string) {
  const u = userPart(userId);
  return {
    tabs: `session.${u}`,
    /** The platform version each unpushed edit started from, per property id. */
    pushBasePrefix: `theses-base.${u}/`,
    /** This user's copy of each unpushed edit, per property id. */
    pushCopyPrefix: `theses-mine.${u}/`,
  };
}
