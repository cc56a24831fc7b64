// Asking the desk pet to play a preview (a visit, the shared jar) over the
// "nibbo.sky.preview" broadcast channel; the pet answers whether it played.
import { newId } from '../../shared';

export const PREVIEW_CHANNEL = 'nibbo.sky.preview';
export const PREVIEW_WAIT_MS = 3000;
export const ASKING = 'Asking your pet…';
export const BUSY = 'Your pet is busy. Try again after quiet time or the current activity.';
export const NO_CHANNELS = 'Open Together in the desktop app for this preview.';

export interface PreviewTexts {
  played: string;
  noAnswer: string;
}

export type PreviewOutcome = 'played' | 'busy' | 'none' | 'unsupported';

/** Posts the request and reports the texts as they come; resolves with what became of it. */
export function askDeskPreview(
  body: { preview: 'visit' } | { preview: 'jar'; pieces: Record<string, number> },
  texts: PreviewTexts,
  say: (text: string, problem: boolean) => void,
  signal?: AbortSignal,
): Promise<PreviewOutcome> {
  if (typeof BroadcastChannel === 'undefined') {
    say(NO_CHANNELS, true);
    return Promise.resolve('unsupported');
  }
  const request = newId();
  const channel = new BroadcastChannel(PREVIEW_CHANNEL);
  say(ASKING, false);
  return new Promise((resolve) => {
    let open = true;
    const finish = (outcome: PreviewOutcome, text: string | null, problem: boolean) => {
      if (!open) return;
      open = false;
      clearTimeout(timer);
      channel.close();
      if (text !== null) say(text, problem);
      resolve(outcome);
    };
    const timer = setTimeout(() => finish('none', texts.noAnswer, true), PREVIEW_WAIT_MS);
    signal?.addEventListener('abort', () => finish('none', null, false), { once: true });
    channel.onmessage = (e: MessageEvent) => {
      const v = e.data as { request?: unknown; played?: unknown } | null;
      if (!v || v.request !== request || typeof v.played !== 'boolean') return;
      if (v.played) finish('played', texts.played, false);
      else finish('busy', BUSY, true);
    };
    channel.postMessage({ request, ...body });
  });
}
