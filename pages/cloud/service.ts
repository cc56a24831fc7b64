// The effective service of a page: read once when the page loads, together
// with the raw stored text (the stamp) that tells whether another window has
// saved different settings since. Saving runs under the session lock.
import { STORAGE_KEYS, loadText, pageStorage, removeKey, type StorageLike } from '../shared';
import { serviceChanged, notConfigured } from './error';
import { pageCloudBuild, type CloudBuild } from './build';
import { SESSION_LOCK, withLock, type LockManagerLike } from './locks';
import { validateSettings, type ServiceSettings } from './serviceSettings';

export const SERVICE_KEY = STORAGE_KEYS.cloudService;
export const SESSION_KEY = STORAGE_KEYS.cloudSession;
export const STATUS_KEY = STORAGE_KEYS.cloudStatus;

export const MSG_SERVICE_CHANGED = 'Service settings changed. Reopen Connect and try again.';
// The Connect page's text for local_storage_unavailable: a save that did not reach storage.
export const MSG_SAVE_FAILED = 'Pomu could not save this change locally. Check available disk space.';

export type ServiceSource = 'personal' | 'bundled' | 'none';

export interface EffectiveService {
  readonly build: CloudBuild;
  /** The service in use, or null when none is configured. */
  readonly settings: ServiceSettings | null;
  readonly source: ServiceSource;
  readonly configured: boolean;
  /** The stored text when the page loaded (null: nothing stored). */
  readonly stamp: string | null;
  readonly store: StorageLike | null;
  /** Whether the stored settings are still exactly those the page loaded with. */
  unchanged(): boolean;
  /** The settings, failing with `cloud_not_configured` or `service_changed`. */
  require(): ServiceSettings;
}

/** Reads the effective service now; pages keep the result for their lifetime (`pageService`). */
export function loadEffectiveService(build: CloudBuild, store: StorageLike | null = pageStorage()): EffectiveService {
  const stamp = loadText(SERVICE_KEY, store);
  let settings: ServiceSettings | null = null;
  let source: ServiceSource = 'none';
  const attempt = (value: unknown): ServiceSettings | null => {
    try {
      return validateSettings(value, build);
    } catch {
      return null;
    }
  };
  if (stamp !== null) {
    try {
      settings = attempt(JSON.parse(stamp));
    } catch {
      settings = null;
    }
    if (settings) source = 'personal';
  }
  if (!settings && build.bundled !== null) {
    settings = attempt(build.bundled);
    if (settings) source = 'bundled';
  }
  const unchanged = () => loadText(SERVICE_KEY, store) === stamp;
  return {
    build,
    settings,
    source,
    configured: settings !== null,
    stamp,
    store,
    unchanged,
    require() {
      if (!settings) throw notConfigured();
      if (!unchanged()) throw serviceChanged();
      return settings;
    },
  };
}

let current: EffectiveService | null = null;

/** This page's effective service, read on first use and then kept until the page reloads. */
export function pageService(): EffectiveService {
  current ??= loadEffectiveService(pageCloudBuild());
  return current;
}

/**
 * Stores new settings for every window. Refuses when another window saved
 * since this page loaded; drops the session and status when the relay or the
 * auth service changes, since they belong to the old service. The caller
 * reloads its page afterwards.
 */
export async function saveSettings(
  value: unknown,
  service: EffectiveService,
  locks?: LockManagerLike | null,
): Promise<void> {
  const next = validateSettings(value, service.build);
  const store = service.store;
  await withLock(
    SESSION_LOCK,
    async () => {
      if (!service.unchanged()) throw new Error(MSG_SERVICE_CHANGED);
      const old = service.settings;
      if (!old || old.auth !== next.auth || old.relay !== next.relay) {
        removeKey(SESSION_KEY, store);
        removeKey(STATUS_KEY, store);
      }
      const text = JSON.stringify(next);
      try {
        store?.setItem(SERVICE_KEY, text);
      } catch {
        // read back below
      }
      // A save that did not reach storage must not look like one.
      if (loadText(SERVICE_KEY, store) !== text) throw new Error(MSG_SAVE_FAILED);
    },
    locks,
  );
}

/**
 * Calls `onChange` when another window stores different service settings
 * (or clears storage); the page then reloads. Returns the unsubscribe.
 */
export function watchService(service: EffectiveService, onChange: () => void, win: Window = window): () => void {
  const listener = (e: StorageEvent) => {
    if ((e.key === SERVICE_KEY || e.key === null) && !service.unchanged()) onChange();
  };
  win.addEventListener('storage', listener);
  return () => win.removeEventListener('storage', listener);
}
