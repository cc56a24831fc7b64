// The pet window's partner side put together: the jar, the controller, the
// receive wrapper that files each cloud message once, and the pair link on
// the page. Outside a page (no window or WebSocket) there is no link, and
// the controller acts as for no pair.
import type { CloudParts } from '../../cloud';
import type { StorageLike } from '../../shared';
import { STORAGE_KEYS, loadJson } from '../../shared';
import { receiveOnce } from '../filing';
import { createJar } from '../jar';
import type { PartnerPort } from '../port';
import type { PartnerStage } from '../stage';
import { createPartnerController, type ControllerLink } from './partnerController';
import { startPetLink, type PetLink } from './petLink';

export interface PetPortOptions {
  store: StorageLike | null;
  now(): number;
  stage(): PartnerStage | null;
  bump?(counter: string): void;
  /** The cloud pair's parts when not the page's own (tests). */
  cloud?: () => CloudParts | null;
}

export interface PetPort extends PartnerPort {
  /** The link, null outside a page. */
  readonly link: PetLink | null;
  close(): void;
}

const NO_LINK: ControllerLink = { state: 'off', peer: false, paired: false, pair: () => null, send: () => false, reconnect() {} };

const inPage = (): boolean => typeof window !== 'undefined' && typeof WebSocket !== 'undefined';

export function createPetPort(o: PetPortOptions): PetPort {
  const { store } = o;
  let link: PetLink | null = null;
  // The controller is made before the link, which hands it what arrives.
  const via: ControllerLink = {
    get state() {
      return (link ?? NO_LINK).state;
    },
    get peer() {
      return (link ?? NO_LINK).peer;
    },
    get paired() {
      return (link ?? NO_LINK).paired;
    },
    pair: () => (link ?? NO_LINK).pair(),
    send: (m, durable) => (link ?? NO_LINK).send(m, durable),
    reconnect: () => (link ?? NO_LINK).reconnect(),
  };
  const controller = createPartnerController({
    store,
    now: o.now,
    stage: o.stage,
    link: via,
    jar: createJar({ store, now: o.now }),
    paused: () => loadJson(STORAGE_KEYS.pairPaused, false, store) === true,
    ...(o.bump ? { bump: o.bump } : {}),
  });
  const receive = receiveOnce(store, (m, id, old, options) => controller.receive(m, old, id, options));
  if (inPage()) link = startPetLink({ store, receive, ...(o.cloud ? { cloud: o.cloud } : {}) });
  return Object.assign(controller, {
    get link() {
      return link;
    },
    close() {
      link?.close();
    },
  });
}
