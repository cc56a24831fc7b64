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

/** Asks the other page for the value offered on `name`; undefined when none comes within 3 s. */
export function takeHandoff(name: string, options: HandoffOptions = {}): Promise<unknown> {
  const channel = (options.open ?? openChannel)(name);
  if (!channel) return Promise.resolve(undefined);
  const request = toHex(crypto.getRandomValues(new Uint8Array(8)));
  return new Promise((resolve) => {
    let done = false;
    const finish = (value: unknown) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      channel.close();
      resolve(value);
    };
    const timer = setTimeout(() => finish(undefined), options.durationMs ?? HANDOFF_TAKE_MS);
    channel.addEventListener('message', (event) => {
      const data: unknown = event.data;
      if (isPlainObject(data) && data.response === request) finish(data.value);
    });
    try {
      channel.postMessage({ request });
    } catch {
      finish(undefined);
    }
  });
}
