// Two paired pets in browser profiles of their own, for browser tests and
// benchmarks: the auth stand-in and the relay in workerd (its storage in a
// folder of its own, so it can be stopped, started again and looked into),
// each profile's first window signed in and paired, and pet windows beside
// it that run the pet window's partner side (petPage.ts) and can be closed
// and opened again.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../../tests/harness';
import { startAuthStandIn, type AuthStandIn } from '../../../tools/auth-standin';

export const PET_MODULE = 'pages/link/testing/petPage.ts';
type Mods = typeof import('./petPage');

/** Calls `fn` of the page's pet module with `args`. */
export function call<K extends keyof Mods>(h: PageHandle, fn: K, ...args: unknown[]): Promise<Awaited<ReturnType<Extract<Mods[K], (...a: never[]) => unknown>>>> {
  return h.page.evaluate(([m, f, a]) => (globalThis.__mods![m] as Record<string, (...x: unknown[]) => unknown>)[f]!(...a), [PET_MODULE, fn, args] as const) as never;
}

/** Runs `body` (an async function body over the pet module `m` and `arg`) in the page. */
export function inPet<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(`(async (arg) => { const m = globalThis.__mods['${PET_MODULE}']; ${body} })(${JSON.stringify(arg)})`) as Promise<T>;
}

export interface PetProfile {
  /** The window that stays open (the browser profile lives with it). */
  first: PageHandle;
  /** The pet window, while open. */
  pet: PageHandle | null;
  openPet(): Promise<PageHandle>;
  closePet(): Promise<void>;
}

export interface PetsWorld {
  a: PetProfile;
  b: PetProfile;
  /** The folder the relay keeps its storage in. */
  persist: string;
  relay(): Relay;
  stopRelay(): Promise<void>;
  startRelay(): Promise<void>;
  close(): Promise<void>;
}

function profile(first: PageHandle): PetProfile {
  const p: PetProfile = {
    first,
    pet: null,
    async openPet() {
      await p.closePet();
      const w = await first.openSibling(BLANK_PATH, { bridge: false });
      await w.load(PET_MODULE);
      await call(w, 'attach');
      await call(w, 'startPet');
      p.pet = w;
      return w;
    },
    async closePet() {
      const w = p.pet;
      p.pet = null;
      await w?.close();
    },
  };
  return p;
}

/** `ratePerMinute`: the relay's limit of calls per device and minute, raised for benchmarks that send in bulk. */
export async function pairedPets(o: { ratePerMinute?: number } = {}): Promise<PetsWorld> {
  const auth: AuthStandIn = await startAuthStandIn({ otpIntervalSec: 0 });
  const persist = mkdtempSync(path.join(tmpdir(), 'pomu-pets-'));
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const firstA = await openPage(BLANK_PATH, { bridge: false });
  const options = { supabaseUrl: auth.origin, origins: firstA.origin, persist, ...(o.ratePerMinute ? { ratePerMinute: o.ratePerMinute } : {}) };
  let relay: Relay | null = await startRelay(options);
  const port = Number(new URL(relay.url).port);
  const service = JSON.stringify({ relay: relay.url, auth: auth.origin, key: auth.key, label: 'Test' });
  const firstB = await openPage(BLANK_PATH, { bridge: false });
  for (const [h, email] of [[firstA, aEmail], [firstB, bEmail]] as const) {
    await h.load(PET_MODULE);
    await call(h, 'signIn', service, auth.signIn(email), email);
  }
  const devices = (h: PageHandle, body: string, arg: unknown = null) => inPet(h, `const devices = m.devices(); ${body}`, arg);
  await devices(firstA, 'await devices.sendConnectionRequest(arg);', bEmail);
  const id = await devices(firstB, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await devices(firstB, 'await devices.acceptConnectionRequest(arg);', id);
  await devices(firstA, 'await devices.refreshConnection();');
  await devices(firstB, 'await devices.refreshConnection();');
  await devices(firstA, 'await devices.refreshConnection();');
  return {
    a: profile(firstA),
    b: profile(firstB),
    persist,
    relay: () => {
      if (!relay) throw new Error('the relay is stopped');
      return relay;
    },
    async stopRelay() {
      const r = relay;
      relay = null;
      await r?.stop();
    },
    async startRelay() {
      relay = await startRelay({ ...options, port });
    },
    async close() {
      await closeHarness();
      await relay?.stop();
      await auth.close();
      rmSync(persist, { recursive: true, force: true });
    },
  };
}
