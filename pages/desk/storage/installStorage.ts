// Keeps the pet in step with what the other window writes into the shared
// storage: the configuration (on its storage event, every few seconds and
// when the system's reduced-motion setting changes) and the other keys'
// reactions.
import type { Clock } from '../../shared';
import type { DeskRig } from '../frame/installRig';
import type { Drawing } from '../frame/installDrawing';
import type { Interaction } from '../interaction/installInteraction';
import type { DeskMenu } from '../menu/installMenu';
import type { PetPlacement } from '../placement/petPlacement';
import type { DeskSenses } from '../senses/installSenses';
import type { DeskTimers } from '../timers';
import type { DeskRecords } from './records';
import { createStorageReactions } from './reactions';

/** How often the stored configuration text is compared, besides storage events (ms). */
const CONFIG_POLL_MS = 5000;

export interface StorageDeps {
  win: Window;
  records: DeskRecords;
  clock: Clock;
  timers: DeskTimers;
  drawing: Drawing;
  rig: DeskRig;
  placement: PetPlacement;
  senses: DeskSenses;
  menu: DeskMenu | null;
  interaction: Interaction;
  /** Back to the configured corner (the desk layout's). */
  goHome: () => void;
  /** Out of the corner for that many seconds, as a touch. */
  summon: (seconds: number) => void;
  wake: () => void;
  /** Puts away what shows from the partner (pausing delivery, another pair). */
  partnerAway?: () => void;
  /** Delivery is paused now. */
  paused?: () => boolean;
}

/** Installs the listeners; gives the configuration check. */
export function installStorage(d: StorageDeps): () => void {
  const { win, records, timers } = d;
  const store = records.store;
  const checkConfig = () => {
    const old = records.reload();
    if (old === null) return;
    const cfg = records.cfg();
    if (cfg.lite !== old.lite) d.drawing.renderer.setQuality(cfg.lite);
    if (cfg.size !== old.size) {
      d.drawing.size();
      void d.placement.resize(cfg.size);
    }
    d.rig.refresh();
    d.placement.setSenses(cfg.senses);
    if (cfg.senses.battery !== old.senses.battery) d.senses.watchBattery();
    if (cfg.desk.corner !== old.desk.corner || cfg.desk.roam !== old.desk.roam) d.goHome();
    d.wake();
  };
  records.motionQuery?.addEventListener?.('change', () => {
    records.forget();
    checkConfig();
  });
  const { senses, menu } = d;
  const reactions = createStorageReactions(
    {
      config: checkConfig,
      reload: () => win.location.reload(),
      wake: d.wake,
      recheckItems: () => d.interaction.waiting.recheck(),
      ask: (value) => menu?.ask(value),
      // A new pairing drops the message draft typed for the old partner, and what shows from the partner goes.
      pair: () => {
        menu?.view.resetPartner();
        d.partnerAway?.();
      },
      pairPaused: () => {
        menu?.view.resetPartner();
        d.interaction.waiting.recheck();
        if (d.paused?.() === true) d.partnerAway?.();
      },
      dnd: (on) => senses.setDnd(on, false),
      weather: () => senses.placeChanged(),
      desk: (action) => (action === 'show' ? d.summon(30) : d.goHome()),
    },
    d.clock,
    timers,
  );
  win.addEventListener('storage', (e: StorageEvent) => {
    if (store && e.storageArea && e.storageArea !== (store as unknown)) return;
    reactions.onStorage(e.key, e.newValue, e.oldValue);
  });
  const pollConfig = () => {
    checkConfig();
    timers.setTimeout(pollConfig, CONFIG_POLL_MS);
  };
  timers.setTimeout(pollConfig, CONFIG_POLL_MS);
  return checkConfig;
}
