// The two broadcast channels between the editor and the pet window: the
// desk hands a received drawing to the editor to draw on ("nibbo.sky.reply",
// a one-shot hand-over), and the editor asks the pet to play something on
// the desk ("nibbo.sky.preview"), which the pet window answers.
import type { HandoffChannel } from '../../shared';
import { HANDOFF_TAKE_MS, isPlainObject, toHex } from '../../shared';

export const SKY_REPLY_CHANNEL = 'nibbo.sky.reply';
export const SKY_PREVIEW_CHANNEL = 'nibbo.sky.preview';

/** What the editor asks the desk to play. */
export type DeskPreview = { trace: string } | { preview: 'visit' } | { preview: 'jar'; pieces: Record<string, number> };

/** How the ask went: played, refused by a busy pet, no pet window answered, or no channels at all. */
export type DeskAnswer = 'played' | 'busy' | 'silent' | 'unavailable';

export interface DeskAskOptions {
  open?: (name: string) => HandoffChannel | null;
  timeoutMs?: number;
}

function openChannel(name: string): HandoffChannel | null {
  const BC = (globalThis as { BroadcastChannel?: new (name: string) => HandoffChannel }).BroadcastChannel;
  if (!BC) return null;
  try {
    return new BC(name);
  } catch {
    return null;
  }
}

/** Asks the pet window to play `what`; resolves with its answer or after 3 s without one. */
export function askDesk(what: DeskPreview, options: DeskAskOptions = {}): Promise<DeskAnswer> {
  const channel = (options.open ?? openChannel)(SKY_PREVIEW_CHANNEL);
  if (!channel) return Promise.resolve('unavailable');
  const request = toHex(crypto.getRandomValues(new Uint8Array(8)));
  return new Promise((resolve) => {
    let done = false;
    const finish = (a: DeskAnswer) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      channel.close();
      resolve(a);
    };
    const timer = setTimeout(() => finish('silent'), options.timeoutMs ?? HANDOFF_TAKE_MS);
    channel.addEventListener('message', (event) => {
      const data: unknown = event.data;
      if (isPlainObject(data) && data.request === request && typeof data.played === 'boolean') finish(data.played ? 'played' : 'busy');
    });
    try {
      channel.postMessage({ request, ...what });
    } catch {
      finish('unavailable');
    }
  });
}
