// Pet snapshots: this account's pet data sealed for the archive, with the
// hash and the delivery position it was taken at. DOM-free.
import { isPlainObject } from '../../shared';
import { openRecord, sealRecord } from '../seal';
import { checkPetDataSize, petDataHash, type PetData } from './petData';
import { SNAPSHOT_POLICY, snapshotContext, type PendingSnapshot } from './records';

export const MSG_INVALID_SNAPSHOT = 'The encrypted pet snapshot is invalid.';

/**
 * The snapshot of `data`, or null when it is what the relay already holds
 * (same hash and delivery position as the last confirmed one).
 */
export async function buildSnapshot(
  key: CryptoKey,
  pair: string,
  account: string,
  data: PetData,
  at: { delivered: number; rev: number; baseline: string; baselineDelivered: number },
): Promise<PendingSnapshot | null> {
  const hash = await petDataHash(data);
  if (hash === at.baseline && at.delivered === at.baselineDelivered) return null;
  checkPetDataSize(data);
  const id = crypto.randomUUID();
  const cipher = await sealRecord(key, { data, hash, delivered: at.delivered, v: 1 }, snapshotContext(pair, account, id));
  return { id, rev: at.rev, cipher, hash, policy: SNAPSHOT_POLICY, delivered: at.delivered };
}

export interface OpenedSnapshot {
  data: PetData;
  hash: string;
  delivered: number;
}

/** Opens this account's snapshot `id`; "The encrypted pet snapshot is invalid." unless it is whole. */
export async function openSnapshot(key: CryptoKey, pair: string, account: string, id: string, cipher: string): Promise<OpenedSnapshot> {
  let plain: Record<string, unknown>;
  try {
    plain = await openRecord(key, cipher, snapshotContext(pair, account, id));
  } catch {
    throw new Error(MSG_INVALID_SNAPSHOT);
  }
  const { data, hash, delivered, v } = plain;
  if (v !== 1 || typeof delivered !== 'number' || !Number.isSafeInteger(delivered) || delivered < 0 || !isPlainObject(data)) {
    throw new Error(MSG_INVALID_SNAPSHOT);
  }
  if (typeof hash !== 'string' || hash !== (await petDataHash(data))) throw new Error(MSG_INVALID_SNAPSHOT);
  return { data, hash, delivered };
}
