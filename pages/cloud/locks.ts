// Cross-window locks. Work that must not interleave across the two windows
// (session refresh, factor verification, sign-out, saving the service) holds
// the session lock; the platform's named locks make the windows take turns.

/** The part of the Web Locks API the cloud code uses. */
export interface LockManagerLike {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
}

export const SESSION_LOCK = 'nibbo.cloud.session';

/** The page's lock manager, or null where the platform has none. */
export function pageLocks(): LockManagerLike | null {
  const locks = (globalThis.navigator as { locks?: LockManager } | undefined)?.locks;
  if (!locks) return null;
  return { request: <T>(name: string, callback: () => Promise<T>) => locks.request(name, { mode: 'exclusive' }, callback) as Promise<T> };
}

/**
 * Runs `work` holding the lock named `name`. Without a lock manager (no
 * second window can exist then) the work runs in this page alone, still one
 * at a time so two callers of one page never overlap.
 */
export function withLock<T>(name: string, work: () => Promise<T>, locks: LockManagerLike | null = pageLocks()): Promise<T> {
  if (locks) return locks.request(name, work);
  const prev = localChains.get(name) ?? Promise.resolve();
  const run = prev.then(work, work);
  localChains.set(name, run.then(
    () => undefined,
    () => undefined,
  ));
  return run;
}

const localChains = new Map<string, Promise<unknown>>();

/** The lock of one account's connection refreshes. */
export const connectionLock = (account: string): string => `nibbo.cloud.connection|${account}`;

/** The lock of a pair's archive copy for one account: every read-then-change of its rows or sync state. */
export const archiveLock = (pair: string, account: string): string => `nibbo.cloud.archive|${pair}|${account}`;
