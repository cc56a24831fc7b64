// One-shot hand-over of one value from one page to the other over a named
// broadcast channel. The offering page answers the first request it sees
// while its offer is still good; the taking page asks once and waits briefly.
import { toHex } from './encoding';
import { isPlainObject } from './values';

export const HANDOFF_OFFER_MS = 30000;
export const HANDOFF_TAKE_MS = 3000;
/** The desk hands a half-written task or reminder to the editor's Plan page on this channel. */
export const PLAN_DRAFT_CHANNEL = 'nibbo.plan.draft';

/** The part of BroadcastChannel a hand-over uses. */
export interface HandoffChannel {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: MessageEvent) => void): void;
  close(): void;
}

export interface HandoffOptions {
  /** Opens a channel by name; default the platform's BroadcastChannel, none where it is missing. */
  open?: (name: string) => HandoffChannel | null;
  /** How long an offer or a take lasts (ms). */
  durationMs?: number;
}

const REQUEST = /^[0-9a-f]{16}$/;

function openChannel(name: string): HandoffChannel | null {
  const BC = (globalThis as { BroadcastChannel?: new (name: string) => HandoffChannel }).BroadcastChannel;
  if (!BC) return null;
  try {
    return new BC(name);
  } catch {
    return null;
  }
}

const offers = new Map<string, () => void>();

/** Ends this page's offer on `name`, if any. */
export function withdrawHandoff(name: string): void {
  offers.get(name)?.();
}

/**
 * Offers `value` on channel `name` for 30 s (replacing this page's earlier
 * offer there). The first well-formed request is answered when `stillValid()`
 * holds; either way the offer then ends. False when there are no broadcast channels.
 */
export function offerHandoff(name: string, value: unknown, stillValid: () => boolean = () => true, options: HandoffOptions = {}): boolean {
  withdrawHandoff(name);
  const channel = (options.open ?? openChannel)(name);
  if (!channel) return false;
  let ended = false;
  const end = () => {
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    if (offers.get(name) === end) offers.delete(name);
    channel.close();
  };
  const timer = setTimeout(end, options.durationMs ?? HANDOFF_OFFER_MS);
  channel.addEventListener('message', (event) => {
    const data: unknown = event.data;
    if (ended || !isPlainObject(data) || typeof data.request !== 'string' || !REQUEST.test(data.request)) return;
    let valid = false;
    try {
      valid = stillValid();
    } catch {
      valid = false;
    }
    if (valid) {
      try {
        channel.postMessage({ response: data.request, value });
      } catch {
        // a value the channel cannot carry is simply not handed over
      }
    }
    end();
  });
  offers.set(name, end);
  return true;
}

/** How a request on a channel went: the first answer that matched, or none (`open` false: no channel to ask on). */
export type ChannelAnswer = { answered: true; data: Record<string, unknown> } | { answered: false; open: boolean };

/**
 * Posts {request: 16 random hex digits, ...extra} on channel `name` and waits
 * up to 3 s for the first message `answers` accepts as the reply to it.
 */
export function requestOnChannel(
  name: string,
  extra: Record<string, unknown>,
  answers: (data: Record<string, unknown>, request: string) => boolean,
  options: HandoffOptions = {},
): Promise<ChannelAnswer> {
  const channel = (options.open ?? openChannel)(name);
  if (!channel) return Promise.resolve({ answered: false, open: false });
  const request = toHex(crypto.getRandomValues(new Uint8Array(8)));
  return new Promise((resolve) => {
    let done = false;
    const finish = (a: ChannelAnswer) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      channel.close();
      resolve(a);
    };
    const timer = setTimeout(() => finish({ answered: false, open: true }), options.durationMs ?? HANDOFF_TAKE_MS);
    channel.addEventListener('message', (event) => {
      const data: unknown = event.data;
      if (isPlainObject(data) && answers(data, request)) finish({ answered: true, data });
    });
    try {
      channel.postMessage({ ...extra, request });
    } catch {
      finish({ answered: false, open: false });
    }
  });
}

/** Asks the other page for the value offered on `name`; undefined when none comes within 3 s. */
export async function takeHandoff(name: string, options: HandoffOptions = {}): Promise<unknown> {
  const a = await requestOnChannel(name, {}, (data, request) => data.response === request, options);
  return a.answered ? a.data.value : undefined;
}
