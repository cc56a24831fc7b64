// Asking the pet window to send a gesture, gift or mood, or to visit, come
// home or say good night: the request goes into "nibbo.ask" and the pet's
// answer comes back in "nibbo.ask.status". Only the latest request speaks on
// the status line; a late answer to an earlier one is dropped.
import { isPlainObject, newId, saveJson, STORAGE_KEYS, type StorageLike } from '../../shared';

export type PetRequest = { gesture: string } | { gift: string } | { mood: string } | { action: 'visit' | 'home' | 'night' };

export const ASK_WAIT_MS = 5000;
export const NO_ANSWER = 'Pomu did not respond. Check that the pet window is open.';
export const WAITING = 'Waiting for Pomu…';
export const CHECK_CONNECTION = 'Check your connection in Together before sending.';

const UNAVAILABLE = { text: 'Delivery is unavailable.', ok: false };
const ANSWERS: Readonly<Record<string, { text: string; ok: boolean }>> = {
  queued: { text: 'Queued for delivery.', ok: true },
  unavailable: UNAVAILABLE,
  visit_requested: { text: 'Visit request sent.', ok: true },
  home: { text: 'Your pet is coming home.', ok: true },
  already_home: { text: 'Your pet is already home.', ok: true },
};

/** What the pet's answer says, and whether it went well; anything it does not know is "unavailable". */
export function petAnswer(status: unknown): { text: string; ok: boolean } {
  return typeof status === 'string' && Object.hasOwn(ANSWERS, status) ? ANSWERS[status]! : UNAVAILABLE;
}

export interface PetAsker {
  /** Sends the request; `say` gets the waiting text, then the answer (only while it is the latest). */
  ask(request: PetRequest, say: (text: string, problem: boolean) => void): void;
}

export interface AskerDeps {
  store: StorageLike | null;
  win: Window;
  now: () => number;
  /** Ends the waits (the page was left). */
  signal: AbortSignal;
}

export function petAsker(d: AskerDeps): PetAsker {
  let current: string | null = null;
  return {
    ask(request, say) {
      const id = newId();
      current = id;
      say(WAITING, false);
      const done = new AbortController();
      const end = () => done.abort();
      d.signal.addEventListener('abort', end, { once: true });
      const timer = d.win.setTimeout(() => {
        end();
        if (current === id) say(NO_ANSWER, true);
      }, ASK_WAIT_MS);
      done.signal.addEventListener('abort', () => d.win.clearTimeout(timer));
      d.win.addEventListener(
        'storage',
        (e) => {
          if (e.key !== STORAGE_KEYS.askStatus || e.newValue === null) return;
          let v: unknown;
          try {
            v = JSON.parse(e.newValue);
          } catch {
            return;
          }
          if (!isPlainObject(v) || v.id !== id) return;
          end();
          const answer = petAnswer(v.status);
          if (current === id) say(answer.text, !answer.ok);
        },
        { signal: done.signal },
      );
      saveJson(STORAGE_KEYS.ask, { ...request, id, at: d.now() }, d.store);
    },
  };
}
