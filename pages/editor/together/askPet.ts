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

const ANSWERS: Readonly<Record<string, string>> = {
  queued: 'Queued for delivery.',
  unavailable: 'Delivery is unavailable.',
  visit_requested: 'Visit request sent.',
  home: 'Your pet is coming home.',
  already_home: 'Your pet is already home.',
};

/** The text for the pet's answer; anything it does not know is "unavailable". */
export function answerText(status: unknown): string {
  return typeof status === 'string' && Object.hasOwn(ANSWERS, status) ? ANSWERS[status]! : ANSWERS['unavailable']!;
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
          if (current === id) say(answerText(v.status), v.status !== 'queued' && v.status !== 'visit_requested' && v.status !== 'home' && v.status !== 'already_home');
        },
        { signal: done.signal },
      );
      saveJson(STORAGE_KEYS.ask, { ...request, id, at: d.now() }, d.store);
    },
  };
}
