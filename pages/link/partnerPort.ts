// The one way a window gets its partner side. The pet window's port runs the
// pair link and plays what arrives; the editor's queues messages in local
// storage for the pet window to send.
import { pageAccount } from '../cloud';
import { STORAGE_KEYS, hostBridge, loadJson, type StorageLike } from '../shared';
import { createEditorPort, createPetPort, type CloudIdentity } from './controller';
import { createJar } from './jar';
import type { PartnerPort } from './port';
import type { PartnerStage } from './stage';

export interface PartnerEnv {
  /** Which window asks: only the pet window opens the link. */
  window: 'pet' | 'editor';
  store: StorageLike | null;
  now: () => number;
  /** The pet window's desk, where partner moments play (made after the port, so asked for when needed). */
  stage?: () => PartnerStage | null;
  /** One of the pet memory's counters ("notes", "kisses", "hugs", "sent"). */
  bump?(counter: string): void;
}

/** The page's signed-in account and relay, looked up only once a profile pointer is stored. */
function pageIdentity(store: StorageLike | null): () => CloudIdentity | null {
  return () => {
    if (loadJson(STORAGE_KEYS.cloudProfile, null, store) === null) return null;
    try {
      const account = pageAccount();
      return { relay: account.service.settings?.relay ?? null, account: account.current()?.user ?? null };
    } catch {
      return null;
    }
  };
}

export function createPartnerPort(env: PartnerEnv): PartnerPort {
  if (env.window === 'pet') {
    return createPetPort({ store: env.store, now: env.now, stage: env.stage ?? (() => null), ...(env.bump ? { bump: env.bump } : {}) });
  }
  return createEditorPort({
    store: env.store,
    now: env.now,
    jar: createJar({ store: env.store, now: env.now }),
    identity: pageIdentity(env.store),
    inDesktop: typeof window !== 'undefined' && hostBridge() !== null,
  });
}
