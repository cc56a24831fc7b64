// One window of a computer in a browser page, for archive tests and
// benchmarks: the page's own local storage, IndexedDB, Web Crypto and
// locks, an account from the stored session, its devices and archive. A
// second window of the same browser profile attaches to what the first
// stored. Delivered messages are filed in "test.got" (their texts); the one
// whose text is in "test.hangAt" never finishes filing, as in a window
// closed in the middle of it.
import {
  Archive, CloudAccount, CloudDevices, RELEASE_CLOUD_BUILD, deliverOnce, loadEffectiveService, pageCloudDb, startPetWindowCloud, writeChangeSignal,
  type PetWindowCloud, type TrustedProfile,
} from '../index';
import { MESSAGE_RULES } from '../../link/kinds';

let current: { account: CloudAccount; devices: CloudDevices; archive: Archive } | null = null;

/** Builds this window's account, devices and archive from what the profile stored. */
export function attach(): void {
  const account = new CloudAccount({ service: loadEffectiveService({ ...RELEASE_CLOUD_BUILD, loopback: true }, localStorage) });
  let archive: Archive | null = null;
  const devices = new CloudDevices({
    account,
    db: pageCloudDb()!,
    secrets: null,
    store: localStorage,
    archive: { keep: (p) => archive!.keep(p), restore: (p) => archive!.restore(p), forget: (s) => archive!.forget(s) },
  });
  archive = new Archive({ account, relay: devices.relay, db: pageCloudDb()!, store: localStorage, rules: MESSAGE_RULES });
  current = { account, devices, archive };
}

export async function signIn(service: string, tokens: unknown, email: string): Promise<void> {
  localStorage.setItem('nibbo.cloud.service', service);
  attach();
  await current!.account.storeTokens(tokens, email);
}

export const devices = (): CloudDevices => current!.devices;
export const archive = (): Archive => current!.archive;

const got = (): string[] => JSON.parse(localStorage.getItem('test.got') ?? '[]') as string[];

/** Queues `n` notes "PREFIX-1"…; how many were queued. */
export function queueNotes(prefix: string, n: number): number {
  let queued = 0;
  for (let i = 1; i <= n; i++) if (archive().queue({ k: 'note', t: `${prefix}-${i}` })) queued++;
  return queued;
}

/** One sync run of this window; whether another is due at once. */
export async function run(): Promise<boolean> {
  const profile = (await devices().profile()) as TrustedProfile;
  return archive().syncRun(profile, {
    deliver: deliverOnce(localStorage, async (message) => {
      if (message.t === localStorage.getItem('test.hangAt')) {
        localStorage.setItem('test.hanging', 'true');
        await new Promise(() => undefined);
      }
      localStorage.setItem('test.got', JSON.stringify([...got(), message.t]));
    }),
  });
}

/** Runs until no further run is due. */
export async function runAll(): Promise<void> {
  while (await run());
}

/** What this window's cloud connection received. */
export const received: { message: Record<string, unknown>; savedInHistory: boolean }[] = [];
let petWindow: PetWindowCloud | null = null;

/** Starts the cloud connection as the pet window does, with this window's devices and archive and the page's WebSocket. */
export function startPetWindow(): void {
  const { devices, archive } = current!;
  petWindow = startPetWindowCloud(
    { onMessage: (message, _id, _old, o) => void received.push({ message, savedInHistory: o.savedInHistory }) },
    { want: true, parts: { devices, archive, store: localStorage } },
  );
}

export const petWindowCloud = (): PetWindowCloud => petWindow!;

/** Queues a durable message as the editor window does: queued, then the change signal for the pet window. */
export function queueAsTheEditor(message: unknown): boolean {
  const queued = current!.archive.queue(message);
  if (queued) writeChangeSignal(localStorage);
  return queued !== false;
}

export { importBackup } from '../backup';
export { pageCloudDb } from '../db';
export { sealEvent, openEvent, ArchiveKeys } from '../archive';
export { MESSAGE_RULES } from '../../link/kinds';
