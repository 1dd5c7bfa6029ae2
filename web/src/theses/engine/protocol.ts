// Messages between the page and the engine worker.
export interface EngineRequestMessage {
  id: number;
  name: string;
  text: string;
}

export type EngineReplyMessage = { id: number; text: string } | { id: number; failure: string };
