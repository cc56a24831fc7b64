// The Connect page's flags: two one-shot session flags that survive the
// editor's reload after a change of service ("tandrel.restore" reopens the
// cloud restore, "tandrel.connect" reopens Connect), and the owner's choice to
// protect the pair later, kept per relay and account.
import type { StorageLike } from '../../shared';

export const RESTORE_FLAG = 'tandrel.restore';
export const CONNECT_FLAG = 'tandrel.connect';
const SKIP_PREFIX = 'tandrel.protect.skip:';

function session(win: Window): Storage | null {
  try {
    return win.sessionStorage;
  } catch {
    return null;
  }
}

/** Whether the session flag `name` was set; it is removed as it is read. */
export function takeSessionFlag(name: string, win: Window = window): boolean {
  const s = session(win);
  try {
    if (!s || s.getItem(name) === null) return false;
    s.removeItem(name);
    return true;
  } catch {
    return false;
  }
}

export function setSessionFlag(name: string, win: Window = window): void {
  try {
    session(win)?.setItem(name, '1');
  } catch {
    // without session storage the reload simply opens the editor's first page
  }
}

export const skipKey = (relay: string, account: string): string => `${SKIP_PREFIX}${relay}:${account}`;

export function protectSkipped(store: StorageLike | null, relay: string, account: string): boolean {
  try {
    return store?.getItem(skipKey(relay, account)) === '1';
  } catch {
    return false;
  }
}

export function skipProtect(store: StorageLike | null, relay: string, account: string): void {
  try {
    store?.setItem(skipKey(relay, account), '1');
  } catch {
    // the Protect step shows again next time
  }
}
