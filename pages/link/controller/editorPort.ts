// The editor window's partner side. The editor never opens a link: it reads
// what the pet window keeps (the pair, "nibbo.link", the partner record, the
// inbox and the pending moments) and queues what it sends in local storage,
// a cloud pair's messages for the archive with the change signal, a legacy
// pair's in the outbox; the pet window's link sends them. What needs the
// partner online (visits, heartbeats) belongs to the pet window. DOM-free.
import { queueCloudMessage, readLinkStatus, readProfilePointer, writeChangeSignal } from '../../cloud';
import { STORAGE_KEYS, loadJson, saveJson, type StorageLike } from '../../shared';
import { forgiveMessage, gestureMessage, giftMessage, moodMessage, noteMessage } from '../compose';
import { markNoteRead, offeredNotes, putNoteAside, readPartner, readPending } from '../filing';
import { MESSAGE_RULES, isDurable, type Message } from '../kinds';
import { LINK_OFF } from '../linkStatus';
import { noPartner } from '../noPartner';
import { queueMessage, storedLegacyPair, type PairDescriptor } from '../pairLink';
import type { PartnerJar, PartnerPort } from '../port';
import { pairKeyOf } from './partnerController';
import { isAngerNow, partnerNow, waitingNow } from './readouts';

/** Who is signed in to which relay, for the profile pointer to count. */
export interface CloudIdentity {
  relay: string | null;
  account: string | null;
}

export interface EditorPortOptions {
  store: StorageLike | null;
  now(): number;
  jar: PartnerJar;
  /** The signed-in account and relay; null when there is none. */
  identity(): CloudIdentity | null;
  /** The page runs in the desktop program (a protected legacy secret can be read back there). */
  inDesktop: boolean;
}

export function createEditorPort(o: EditorPortOptions): PartnerPort {
  const { store, jar } = o;
  const clock = { now: () => o.now() };
  const pointer = () => {
    const id = o.identity();
    return id ? readProfilePointer(store, id.relay, id.account) : null;
  };
  const descriptor = (): PairDescriptor | null => {
    const p = pointer();
    if (p) return { cloud: true, room: p.pair, role: p.role ?? 'a', connected: p.connected };
    return storedLegacyPair(store, o.inDesktop);
  };
  const paused = () => loadJson(STORAGE_KEYS.pairPaused, false, store) === true;
  const paired = () => {
    const d = descriptor();
    return !!d && !(d.cloud && !d.connected);
  };

  /** Queues for the pet window to send; while paused nothing is queued. */
  function queue(message: Message | null): boolean {
    if (!message || !paired() || paused()) return false;
    const id = o.identity();
    const p = pointer();
    const cloud = p && id ? { queue: (m: unknown) => queueCloudMessage(store, id.relay, id.account, m, MESSAGE_RULES, clock) } : null;
    const queued = queueMessage({ store, now: o.now, cloud }, message, isDurable(message));
    if (queued && cloud) writeChangeSignal(store);
    return queued !== false;
  }

  return {
    ...noPartner(),
    paired,
    paused,
    role: () => (paired() ? descriptor()?.role ?? null : null),
    pairKey: () => pairKeyOf(descriptor()),
    status: () => (descriptor() ? readLinkStatus(store) : { ...LINK_OFF }),
    partner: () => (descriptor() ? partnerNow(store, o.now()) : null),
    isCurrentAnger: (ref) => isAngerNow(store, ref, o.now()),

    send: (m) => queue(m as unknown as Message),
    gesture: (key) => queue(gestureMessage(key, readPartner(store), o.now())),
    gift: (key) => queue(giftMessage(key)),
    mood(key) {
      const made = moodMessage(key, readPartner(store), o.now());
      if (!made || !queue(made.message)) return false;
      saveJson(STORAGE_KEYS.partner, made.record, store);
      return true;
    },
    note: (text, opts = {}) => queue(noteMessage(text, opts.urgent === true)),
    night: () => queue({ k: 'night' }),
    forgive(ref) {
      const made = forgiveMessage(ref, readPartner(store));
      if (!queue(made.message)) return false;
      if (made.record) saveJson(STORAGE_KEYS.partner, made.record, store);
      return true;
    },

    waiting: () => (descriptor() ? waitingNow(store, o.now(), false) : noPartner().waiting()),
    hasWaiting: () => !!descriptor() && readPending(store).length > 0,
    notes: () => (descriptor() ? offeredNotes(store) : []),
    markRead: (note) => markNoteRead(store, note),
    putAside: (note) => putNoteAside(store, note),

    jarCount: (kind, opts) => jar.jarCount(kind, opts),
    jarCounts: (period) => jar.jarCounts(period),
    takeMilestone: () => jar.takeMilestone(),
  };
}
