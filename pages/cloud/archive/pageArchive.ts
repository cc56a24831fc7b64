// This page's archive: its account, cloud database, storage and locks, with
// the change signals raised as events on the window.
import { pageStorage } from '../../shared';
import { pageCloudDb } from '../db';
import { MSG_SET_UP_DEVICE, pageDevices } from '../devices';
import { Archive } from './archive';
import type { PartnerRules } from './partnerRules';

let pageOne: Archive | null = null;

/**
 * The page's one archive, which the page's devices then keep and restore
 * through; the first call's message rules stay (every page hands in the link's).
 */
export function pageArchive(rules: PartnerRules): Archive {
  const db = pageCloudDb();
  if (!db) throw new Error(MSG_SET_UP_DEVICE);
  const devices = pageDevices();
  pageOne ??= new Archive({
    account: devices.account,
    relay: devices.relay,
    db,
    store: pageStorage(),
    rules,
    notify: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
  });
  devices.useArchive(pageOne);
  return pageOne;
}

/** The page's archive once the partner side has made it with its rules (through `pageArchive`). */
export function madePageArchive(): Archive {
  if (!pageOne) throw new Error(MSG_SET_UP_DEVICE);
  return pageOne;
}
