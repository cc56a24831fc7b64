// The profile pointer "nibbo.cloud.profile" (which cloud pair is active for
// every page), the owner of this computer's pet data, the change signal, and
// the local records of a pair that go when it is removed.
import { STORAGE_KEYS, isPlainObject, loadJson, loadReminders, loadText, removeKey, saveReminders, type StorageLike } from '../../shared';
import { isUuid } from '../seal';
import type { PairProfile, Role } from './profile';

export interface ProfilePointer {
  relay: string;
  pair: string;
  account: string;
  role: Role | null;
  connected: boolean;
}

export const MSG_OWNER_PAIR = 'Use a separate Windows profile to pair a different account on this computer.';
export const MSG_OWNER_ACCEPT = 'Use a separate Windows profile for a different account.';

/** The stored pointer when it counts for `relay` and the signed-in `account`, else null. */
export function readProfilePointer(store: StorageLike | null, relay: string | null, account: string | null): ProfilePointer | null {
  const v = loadJson(STORAGE_KEYS.cloudProfile, null, store);
  if (!isPlainObject(v) || relay === null || account === null) return null;
  if (v.relay !== relay || v.account !== account || !isUuid(v.pair)) return null;
  return { relay, pair: v.pair, account, role: v.role === 'a' || v.role === 'b' ? v.role : null, connected: v.connected !== false };
}

/** Writes the pointer for `profile` and names its account the owner; false when storage refused it. */
export function writeProfilePointer(store: StorageLike | null, relay: string, profile: PairProfile): boolean {
  if (!profile.pair || !store) return false;
  const pointer = { relay, pair: profile.pair, account: profile.account, role: profile.role, connected: profile.connected !== false };
  const text = JSON.stringify(pointer);
  try {
    store.setItem(STORAGE_KEYS.cloudProfile, text);
    store.setItem(STORAGE_KEYS.cloudOwner, JSON.stringify(profile.account));
  } catch {
    // read back below
  }
  return loadText(STORAGE_KEYS.cloudProfile, store) === text;
}

/** The account that owns this computer's pet data, or null. */
export function storedOwner(store: StorageLike | null): string | null {
  const text = loadText(STORAGE_KEYS.cloudOwner, store);
  if (text === null) return null;
  try {
    const v: unknown = JSON.parse(text);
    return typeof v === 'string' ? v : text;
  } catch {
    return text;
  }
}

/** Whether `account` may pair on this computer: no other account owns its pet data. */
export const ownerAllows = (store: StorageLike | null, account: string): boolean => {
  const owner = storedOwner(store);
  return owner === null || owner === account;
};

/** Tells the pet window's pair link that pairing or the archive changed. */
export function writeChangeSignal(store: StorageLike | null): void {
  try {
    store?.setItem(STORAGE_KEYS.cloudChanged, JSON.stringify(crypto.randomUUID()));
  } catch {
    // The link also checks on its own schedule.
  }
}

// What the partner brought to this computer; the pet's own records stay.
const PARTNER_RECORDS = [
  STORAGE_KEYS.cloudStatus, STORAGE_KEYS.cloudDelivered, STORAGE_KEYS.inbox, STORAGE_KEYS.outbox,
  STORAGE_KEYS.partner, STORAGE_KEYS.pending, STORAGE_KEYS.sentReminders, STORAGE_KEYS.tasks,
] as const;

/**
 * When the pointer names this relay, account and pair: pauses a legacy pair
 * (so it does not take over delivery), removes the pointer and the partner's
 * records, and keeps only the owner's own reminders. Then removes the pair's
 * queued cloud messages in any case.
 */
export function removePairRecords(store: StorageLike | null, relay: string, account: string, pair: string): void {
  const pointer = readProfilePointer(store, relay, account);
  if (pointer?.pair === pair) {
    if (loadText(STORAGE_KEYS.pair, store) !== null) {
      try {
        store?.setItem(STORAGE_KEYS.pairPaused, 'true');
      } catch {
        // best effort: the pointer is gone either way
      }
    }
    removeKey(STORAGE_KEYS.cloudProfile, store);
    for (const key of PARTNER_RECORDS) removeKey(key, store);
    const all = loadReminders(store);
    const own = all.filter((r) => r.from !== 'partner');
    if (own.length !== all.length) saveReminders(own, store);
  }
  for (const key of queuedMessageKeys(store, account, pair)) removeKey(key, store);
}

/** The keys of queued cloud messages of this pair and account. */
export function queuedMessageKeys(store: StorageLike | null, account: string, pair: string): string[] {
  if (!store) return [];
  const keys: string[] = [];
  try {
    for (let i = 0; i < store.length; i++) {
      const key = store.key(i);
      if (key === null || !key.startsWith(STORAGE_KEYS.cloudOutPrefix) || !isUuid(key.slice(STORAGE_KEYS.cloudOutPrefix.length))) continue;
      const v = loadJson(key, null, store);
      if (isPlainObject(v) && v.account === account && v.pair === pair) keys.push(key);
    }
  } catch {
    // storage turned off: nothing to remove
  }
  return keys;
}
