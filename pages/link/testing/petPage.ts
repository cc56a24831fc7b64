// A pet window's partner side in a browser page, for browser tests and
// benchmarks: the archive page's account, devices and archive (signed in
// from the stored session), the pet window's port on them with the page's
// WebSocket and storage, and a fake desk stage that always lets moments
// play. What the stage was asked to play or react is kept in local storage
// ("test.played", "test.reacted"), so it counts across reloads.
import { archive, attach, devices, signIn } from '../../cloud/testing/archivePage';
import { createEditorPort, createPetPort, type PetPort } from '../controller';
import { createJar } from '../jar';
import type { PartnerPort } from '../port';
import { readPending } from '../filing';
import { fakeStage } from './fakeStage';

export { attach, signIn, devices };

const kept = (key: string): unknown[] => JSON.parse(localStorage.getItem(key) ?? '[]') as unknown[];
const keep = (key: string, v: unknown) => localStorage.setItem(key, JSON.stringify([...kept(key), v]));

let port: PetPort | null = null;
let calls: { what: string; arg?: unknown }[] = [];
let ticking: ReturnType<typeof setInterval> | null = null;

/** Starts the pet window's partner side, ticking as the frame loop would; `legacy`: a legacy pair's window, with no account. */
export function startPet(o: { legacy?: boolean } = {}): void {
  const stage = fakeStage();
  calls = stage.calls;
  const play = stage.play;
  stage.play = (scene, arg) => {
    keep('test.played', [scene, arg ?? null, Date.now()]);
    return play(scene, arg);
  };
  const react = stage.react;
  stage.react = (r) => {
    keep('test.reacted', r);
    react(r);
  };
  port = createPetPort({
    store: localStorage,
    now: () => Date.now(),
    stage: () => stage,
    cloud: () => (o.legacy ? null : { devices: devices(), archive: archive(), store: localStorage }),
  });
  const tick = () => port?.tick(0.05);
  ticking = setInterval(tick, 50);
  // Deliveries play at once rather than at the next tick, as the desk's frame loop wakes on them.
  stage.onDelivery = () => {
    delivered.push(Date.now());
    tick();
  };
  let last = '';
  watching = setInterval(() => {
    const now = localStorage.getItem('nibbo.link') ?? '';
    if (now !== last) linkLog.push({ at: Date.now(), status: JSON.parse(now || 'null') as unknown });
    last = now;
  }, 5);
}

/** When each filed message reached the stage (this window's clock). */
export const delivered: number[] = [];
/** Each change of "nibbo.link" this window saw, with its time. */
export const linkLog: { at: number; status: unknown }[] = [];
let watching: ReturnType<typeof setInterval> | null = null;

export function stopPet(): void {
  if (ticking) clearInterval(ticking);
  if (watching) clearInterval(watching);
  port?.close();
  port = null;
}

export const pet = (): PetPort => port!;
export const played = (): [string, unknown, number][] => kept('test.played') as [string, unknown, number][];
export const reacted = (): unknown[] => kept('test.reacted');
/** What this window's stage was asked for since it started. */
export const stageCalls = () => calls.map((c) => c.what);
export const pending = () => readPending(localStorage);
export const link = (): unknown => JSON.parse(localStorage.getItem('nibbo.link') ?? 'null');

/** The editor window's port on this window's account: it queues for the pet window. */
export function editorPort(): PartnerPort {
  const account = devices().account;
  return createEditorPort({
    store: localStorage,
    now: () => Date.now(),
    jar: createJar({ store: localStorage, now: () => Date.now() }),
    identity: () => ({ relay: account.service.settings?.relay ?? null, account: account.current()?.user ?? null }),
    inDesktop: false,
  });
}
