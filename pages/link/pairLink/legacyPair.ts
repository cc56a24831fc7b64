// The legacy pair record "nibbo.pair" and the pair descriptor the pet
// window hands its link: a cloud pair from the profile pointer, else a
// legacy pair that counts, else none. DOM-free.
import { STORAGE_KEYS, isPlainObject, loadJson, type PairRole, type StorageLike } from '../../shared';

/** A legacy secret: 30 to 44 base64url characters. */
export const LEGACY_SECRET = /^[A-Za-z0-9_-]{30,44}$/;

export interface LegacyPair {
  url: string;
  role: PairRole;
  secret?: string;
  protectedSecret?: string;
}

export interface CloudDescriptor {
  cloud: true;
  room: string;
  role: PairRole;
  connected: boolean;
}

export type PairDescriptor = CloudDescriptor | (LegacyPair & { cloud?: false });

/** The record when it counts: `inDesktop` when the page runs in the desktop program (a protected secret can be read back). */
export function readLegacyPair(v: unknown, inDesktop: boolean): LegacyPair | null {
  if (!isPlainObject(v) || typeof v.url !== 'string' || (v.role !== 'a' && v.role !== 'b')) return null;
  if (typeof v.secret === 'string' && LEGACY_SECRET.test(v.secret)) return { url: v.url, role: v.role, secret: v.secret };
  if (inDesktop && typeof v.protectedSecret === 'string') return { url: v.url, role: v.role, protectedSecret: v.protectedSecret };
  return null;
}

export const storedLegacyPair = (store: StorageLike | null, inDesktop: boolean): LegacyPair | null =>
  readLegacyPair(loadJson(STORAGE_KEYS.pair, null, store), inDesktop);

/** Whether two descriptors name the same pair. */
export function samePair(a: PairDescriptor | null, b: PairDescriptor | null): boolean {
  if (!a || !b) return !a && !b;
  if (!!a.cloud !== !!b.cloud || a.role !== b.role) return false;
  if (a.cloud && b.cloud) return a.connected !== false && b.connected !== false && a.room === b.room;
  const x = a as LegacyPair;
  const y = b as LegacyPair;
  return x.url === y.url && x.secret === y.secret && x.protectedSecret === y.protectedSecret;
}

/** The room address of a legacy pair; `ack` asks the relay to confirm stored messages. */
export function roomAddress(url: string, room: string, role: PairRole, ack = true): string {
  return `${url.replace(/^http/, 'ws')}/v1/room/${room}?side=${role}${ack ? '&delivery=ack' : ''}`;
}
