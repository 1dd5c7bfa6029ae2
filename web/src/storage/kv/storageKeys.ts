// Every key this interface keeps in local storage, in "orv-kv" or on the platform's
// key-value space. A KV key is the storage key without "orv." and without ".v<digits>".

export const STORAGE_KEYS = {
  properties: 'orv.equity.theses.v1',
  tabs: 'orv.equity.session.v1',
  accessToken: 'orv.central.access.v1',
  refreshToken: 'orv.central.refresh.v1',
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
} as const;

/** Records of "orv-kv". */
export const LOCAL_DB_KEYS = { properties: 'theses', tabs: 'session' } as const;

/** Groups of KV keys that live synchronisation refreshes together. */
export const KV_NAMESPACES = ['empresas', 'crm', 'multiteses', 'chat'] as const;

export function kvKeyOf(storageKey: string): string {
  return storageKey.replace(/^orv\./, '').replace(/\.v\d+$/, '');
}

/** The namespace a KV key belongs to: the key itself or its prefix up to a ".". */
export function kvNamespaceOf(kvKey: string): string | null {
  return KV_NAMESPACES.find((ns) => kvKey === ns || kvKey.startsWith(`${ns}.`)) ?? null;
}
