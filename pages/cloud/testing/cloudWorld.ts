// Computers and accounts for pairing tests: the real relay in workerd (the
// relay's own test harness), the auth stand-in, and per computer its own
// local storage, cloud database (fake-indexeddb) and, for the desktop
// program, a stand-in of the host's local_secret.
import { IDBFactory } from 'fake-indexeddb';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import 'fake-indexeddb/auto';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { MemoryStorage } from '../../../tests/support';
import { startAuthStandIn, type AuthStandIn } from '../../../tools/auth-standin';
import { CloudDb } from '../db';
import { RELEASE_CLOUD_BUILD } from '../build';
import { CloudDevices, type ArchiveSeam } from '../devices';
import type { LocalSecret } from '../localSecret';
import { loadEffectiveService } from '../service';
import { CloudAccount } from '../session';

export const APP_ORIGIN = 'nibbo://app';
const HOST_REFUSAL = 'Windows could not protect or unlock this Pomu secret.';

/** The host's own input checks: what it refuses with "Invalid local secret.". */
function refuseAsTheHost(data: Uint8Array, binding: string, longest: number): void {
  const b = new TextEncoder().encode(binding).length;
  if (data.length < 1 || data.length > longest || b < 8 || b > 128 || !binding.startsWith('Tandrel:')) throw new Error('Invalid local secret.');
}

/** The host's local_secret as the desktop program answers it: sealed for this computer, under the binding. */
export function fakeLocalSecret(): LocalSecret & { calls: { binding: string; protect: boolean }[] } {
  const key = crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  const calls: { binding: string; protect: boolean }[] = [];
  return {
    calls,
    async protect(data, binding) {
      calls.push({ binding, protect: true });
      refuseAsTheHost(data, binding, 1024);
      const iv = crypto.getRandomValues(new Uint8Array(12));
      const ct = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: new TextEncoder().encode(binding) }, await key, new Uint8Array(data)));
      const out = new Uint8Array(12 + ct.length);
      out.set(iv);
      out.set(ct, 12);
      return out;
    },
    async unprotect(data, binding) {
      calls.push({ binding, protect: false });
      refuseAsTheHost(data, binding, 4096);
      try {
        const d = new Uint8Array(data);
        return new Uint8Array(
          await crypto.subtle.decrypt({ name: 'AES-GCM', iv: d.slice(0, 12), additionalData: new TextEncoder().encode(binding) }, await key, d.slice(12)),
        );
      } catch {
        throw new Error(HOST_REFUSAL);
      }
    },
  };
}

export interface Computer {
  store: MemoryStorage;
  db: CloudDb;
  account: CloudAccount;
  devices: CloudDevices;
  secrets: ReturnType<typeof fakeLocalSecret> | null;
  /** Relay calls made, by name. */
  calls: string[];
  /** The next call of `name` reaches the relay but its answer is lost on the way back. */
  loseAnswer(name: string): void;
  /** Changes the next answer of `name` before the page reads it. */
  rewriteAnswer(name: string, change: (body: Record<string, unknown>) => unknown): void;
  /** The owner has just checked the account's authenticator. */
  verifyAuthenticator(): Promise<void>;
}

export interface CloudWorld {
  auth: AuthStandIn;
  /** The running relay (another object after a restart, at the same address). */
  readonly relay: Relay;
  /** Stops the relay process; with `restartable`, its storage stays for `restartRelay`. */
  stopRelay(): Promise<void>;
  /** Starts the relay again at the same address, on the storage it had. */
  restartRelay(): Promise<void>;
  /** A computer signed in as `email`; `host` false for a plain browser. */
  computer(email: string, options?: { host?: boolean; archive?: ArchiveSeam }): Promise<Computer>;
  stop(): Promise<void>;
}

/**
 * `restartable`: the relay keeps its storage in a folder of its own, so it can be stopped and
 * started again on it. `persist`: a given folder for the relay's storage, to look at what it keeps.
 */
export async function startCloudWorld(o: { restartable?: boolean; persist?: string } = {}): Promise<CloudWorld> {
  const auth = await startAuthStandIn({ otpIntervalSec: 0 });
  const own = !o.persist && o.restartable ? mkdtempSync(join(tmpdir(), 'pomu-relay-')) : null;
  const persist = o.persist ?? own;
  const relayOptions = { supabaseUrl: auth.origin, origins: APP_ORIGIN, ...(persist ? { persist } : {}) };
  let relay: Relay | null = await startRelay(relayOptions);
  const relayUrl = relay.url;
  const port = Number(new URL(relayUrl).port);
  const settings = JSON.stringify({ relay: relayUrl, auth: auth.origin, key: auth.key, label: 'Test' });
  const stopRelay = async () => {
    const r = relay;
    relay = null;
    await r?.stop();
  };
  return {
    auth,
    get relay() {
      if (!relay) throw new Error('the relay is stopped');
      return relay;
    },
    stopRelay,
    async restartRelay() {
      if (!persist) throw new Error('start the world restartable');
      await stopRelay();
      relay = await startRelay({ ...relayOptions, port });
    },
    async computer(email, options = {}) {
      const store = new MemoryStorage({ 'nibbo.cloud.service': settings });
      const service = loadEffectiveService({ ...RELEASE_CLOUD_BUILD, loopback: true }, store);
      const calls: string[] = [];
      const lose = new Set<string>();
      const rewrites = new Map<string, (body: Record<string, unknown>) => unknown>();
      const doFetch: typeof fetch = async (input, init) => {
        const url = String(input);
        const name = url.startsWith(relayUrl) ? url.slice(`${relayUrl}/v2/`.length) : null;
        const headers = new Headers(init?.headers);
        headers.set('Origin', APP_ORIGIN);
        const res = await fetch(input, { ...init, headers });
        if (name === null) return res;
        calls.push(name);
        if (lose.delete(name)) {
          await res.text();
          throw new TypeError('fetch failed');
        }
        const rewrite = rewrites.get(name);
        if (!rewrite || !res.ok) return res;
        rewrites.delete(name);
        const body = rewrite((await res.json()) as Record<string, unknown>);
        return new Response(JSON.stringify(body), { status: res.status, headers: res.headers });
      };
      const account = new CloudAccount({ service, fetch: doFetch, locks: null, ledger: null });
      await account.storeTokens(auth.signIn(email), email);
      const db = new CloudDb(new IDBFactory());
      const secrets = options.host === false ? null : fakeLocalSecret();
      const devices = new CloudDevices({ account, db, secrets, store, locks: null, ...(options.archive ? { archive: options.archive } : {}) });
      return {
        store,
        db,
        account,
        devices,
        secrets,
        calls,
        loseAnswer: (n) => void lose.add(n),
        rewriteAnswer: (n, change) => void rewrites.set(n, change),
        verifyAuthenticator: async () => void (await account.storeTokens(auth.signIn(email, { aal2: true }), email)),
      };
    },
    async stop() {
      await stopRelay();
      await auth.close();
      if (own) rmSync(own, { recursive: true, force: true });
    },
  };
}
