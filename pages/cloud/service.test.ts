import { createServer } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../tests/support';
import { listenLoopback, type Loopback } from '../../tests/support/loopbackServer';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin';
import { RELEASE_CLOUD_BUILD, type CloudBuild } from './build';
import { isCloudError } from './error';
import { MSG_SAVE_FAILED, MSG_SERVICE_CHANGED, SERVICE_KEY, SESSION_KEY, STATUS_KEY, loadEffectiveService, saveSettings } from './service';
import type { ServiceSettings } from './serviceSettings';
import { MSG_AUTH_REFUSED, MSG_NO_SIGN_IN, MSG_RELAY_NOT_READY, testService } from './serviceTest';
import { readSetupFile, useSetup } from './setupShare';

const KEY = 'sb_publishable_AbCdEfGhIjKlMnOpQrStUv_12345678';
const mine: ServiceSettings = { relay: 'https://r.me.workers.dev', auth: 'https://me.supabase.co', key: KEY, label: 'Ours' };
const bundled = { relay: 'https://tandrel.example.workers.dev', auth: 'https://tandrel.supabase.co', key: KEY, label: 'Tandrel service' };

describe('effective service', () => {
  it.each([
    ['valid stored settings', JSON.stringify(mine), bundled, 'personal', mine],
    ['stored settings that break a rule fall back to the default', JSON.stringify({ ...mine, key: 'sb_secret_x' }), bundled, 'bundled', bundled],
    ['stored text that is no JSON', '{', bundled, 'bundled', bundled],
    ['nothing stored, no default service', null, null, 'none', null],
    ['a default service that breaks a rule', null, { ...bundled, relay: 'http://x.workers.dev' }, 'none', null],
  ])('%s', (_name, stored, def, source, settings) => {
    const store = new MemoryStorage(stored === null ? {} : { [SERVICE_KEY]: stored });
    const s = loadEffectiveService({ ...RELEASE_CLOUD_BUILD, bundled: def }, store);
    expect([s.source, s.settings, s.configured, s.stamp]).toEqual([source, settings, settings !== null, stored]);
  });

  it('fails cloud calls when none is configured, and once another window saves different settings', () => {
    expect(() => loadEffectiveService(RELEASE_CLOUD_BUILD, new MemoryStorage()).require()).toThrow(
      expect.objectContaining({ code: 'cloud_not_configured', status: 503 }),
    );
    const store = new MemoryStorage({ [SERVICE_KEY]: JSON.stringify(mine) });
    const s = loadEffectiveService(RELEASE_CLOUD_BUILD, store);
    expect(s.require()).toEqual(mine);
    // The same settings written again with other spacing count as a change: only the exact text is the stamp.
    store.setItem(SERVICE_KEY, JSON.stringify(mine, null, 1));
    expect(s.unchanged()).toBe(false);
    let err: unknown;
    try {
      s.require();
    } catch (e) {
      err = e;
    }
    expect(isCloudError(err, 'service_changed') && err.status === 409).toBe(true);
  });
});

describe('saving settings', () => {
  const seeded = () =>
    new MemoryStorage({ [SERVICE_KEY]: JSON.stringify(mine), [SESSION_KEY]: '{"user":"u"}', [STATUS_KEY]: '{"s":1}' });

  it('keeps the session and status for a new label, drops them for a new relay or auth', async () => {
    for (const [change, keeps] of [
      [{ label: 'Renamed' }, true],
      [{ relay: 'https://other.me.workers.dev' }, false],
      [{ auth: 'https://other.supabase.co' }, false],
    ] as const) {
      const store = seeded();
      await saveSettings({ ...mine, ...change }, loadEffectiveService(RELEASE_CLOUD_BUILD, store), null);
      expect(store.getItem(SERVICE_KEY)).toBe(JSON.stringify({ ...mine, ...change }));
      expect([store.getItem(SESSION_KEY) !== null, store.getItem(STATUS_KEY) !== null]).toEqual([keeps, keeps]);
    }
    // Without an effective service before, no session can belong to the new one.
    const store = new MemoryStorage({ [SESSION_KEY]: '{"user":"u"}' });
    await saveSettings(mine, loadEffectiveService(RELEASE_CLOUD_BUILD, store), null);
    expect(store.getItem(SESSION_KEY)).toBeNull();
    // The default service's own origins saved as personal settings keep it.
    const kept = new MemoryStorage({ [SESSION_KEY]: '{"user":"u"}' });
    await saveSettings({ ...bundled, label: 'Ours' }, loadEffectiveService({ ...RELEASE_CLOUD_BUILD, bundled }, kept), null);
    expect(kept.getItem(SESSION_KEY)).not.toBeNull();
  });

  it('refuses when another window saved first, when the record breaks a rule, and when storage is full', async () => {
    const store = seeded();
    const page = loadEffectiveService(RELEASE_CLOUD_BUILD, store);
    await saveSettings({ ...mine, label: 'Other window' }, loadEffectiveService(RELEASE_CLOUD_BUILD, store), null);
    await expect(saveSettings(mine, page, null)).rejects.toThrow(MSG_SERVICE_CHANGED);
    await expect(saveSettings({ ...mine, key: '' }, loadEffectiveService(RELEASE_CLOUD_BUILD, store), null)).rejects.toThrow(
      'Use the Supabase publishable key. Never enter a secret or service-role key.',
    );
    expect(JSON.parse(store.getItem(SERVICE_KEY)!).label).toBe('Other window');

    const full = new MemoryStorage({}, { quota: 10 });
    await expect(saveSettings(mine, loadEffectiveService(RELEASE_CLOUD_BUILD, full), null)).rejects.toThrow(MSG_SAVE_FAILED);
  });

  it('runs one save at a time under the session lock', async () => {
    const order: string[] = [];
    let release!: () => void;
    const held = new Promise<void>((ok) => (release = ok));
    const locks = {
      async request<T>(name: string, work: () => Promise<T>): Promise<T> {
        order.push(`lock ${name}`);
        await held;
        return work();
      },
    };
    const store = new MemoryStorage();
    const saving = saveSettings(mine, loadEffectiveService(RELEASE_CLOUD_BUILD, store), locks);
    await Promise.resolve();
    expect([order, store.getItem(SERVICE_KEY)]).toEqual([['lock nibbo.cloud.session'], null]);
    release();
    await saving;
    expect(store.getItem(SERVICE_KEY)).toBe(JSON.stringify(mine));
  });
});

describe('service test', () => {
  let auth: AuthStandIn;
  let relay: Loopback;
  const relayAnswers: { status: number; body: string }[] = [];
  let build: CloudBuild;
  let service: ServiceSettings;

  beforeAll(async () => {
    auth = await startAuthStandIn();
    relay = await listenLoopback(
      createServer((req, res) => {
        if (req.url === '/moved/v2/status') {
          res.writeHead(302, { location: `${relay.origin}/v2/status` });
          return res.end();
        }
        const a = relayAnswers.shift() ?? { status: 401, body: '{"error":"sign_in_required"}' };
        res.writeHead(a.status, { 'content-type': 'application/json' });
        res.end(a.body);
      }),
    );
    build = { ...RELEASE_CLOUD_BUILD, loopback: true };
    service = { relay: relay.origin, auth: auth.origin, key: auth.key, label: 'Local' };
  });
  afterAll(async () => {
    await auth.close();
    await relay.close();
  });

  it('reports the sign-in methods the auth project has on', async () => {
    auth.settings = { google: true, email: true };
    expect(await testService(service)).toEqual({ google: true, email: true });
    auth.settings = { google: false, email: true };
    expect(await testService(service)).toEqual({ google: false, email: true });
    const [settingsCall] = auth.requests.filter((r) => r.path === '/auth/v1/settings');
    expect(settingsCall?.headers.apikey).toBe(auth.key);
    auth.settings = { google: true, email: true };
  });

  type Failing = [string, () => void, Partial<ServiceSettings>, string];
  const failing: Failing[] = [
    ['a relay that answers 200', () => void relayAnswers.push({ status: 200, body: '{"ok":true}' }), {}, MSG_RELAY_NOT_READY],
    ['a relay that answers 401 with another error', () => void relayAnswers.push({ status: 401, body: '{"error":"unauthorized"}' }), {}, MSG_RELAY_NOT_READY],
    ['a relay that answers 401 without a body', () => void relayAnswers.push({ status: 401, body: '' }), {}, MSG_RELAY_NOT_READY],
    ['a key the auth project refuses', () => undefined, { key: 'sb_publishable_SomeOtherProjectsKey' }, MSG_AUTH_REFUSED],
    ['an auth project without sign-in methods', () => void (auth.settings = { google: false, email: false }), {}, MSG_NO_SIGN_IN],
    ['a relay that redirects', () => undefined, { relay: 'moved' }, 'fetch failed'],
  ];
  it.each(failing)('fails for %s', async (_name, arrange, change, message) => {
    arrange();
    const settings = { ...service, ...change, ...(change.relay ? { relay: `${relay.origin}/moved` } : {}) };
    await expect(testService(settings)).rejects.toThrow(message);
    auth.settings = { google: true, email: true };
    relayAnswers.length = 0;
  });

  it('fails with the transport own failure when a service cannot be reached or is too slow', async () => {
    const closed = await listenLoopback(createServer());
    await closed.close();
    await expect(testService({ ...service, auth: closed.origin })).rejects.toThrow('fetch failed');
    auth.script('/auth/v1/settings', { delayMs: 300 });
    await expect(testService(service, { timeoutMs: 50 })).rejects.toThrow(/timed out|aborted/i);
  });

  it('saves a pasted setup only once it passes the test', async () => {
    const store = new MemoryStorage();
    const page = loadEffectiveService(build, store);
    relayAnswers.push({ status: 200, body: '{}' });
    const code = `tandrel-setup:${Buffer.from(JSON.stringify({ format: 'tandrel-setup', version: 1, service })).toString('base64url')}`;
    await expect(useSetup(code, page, { locks: null })).rejects.toThrow(MSG_RELAY_NOT_READY);
    expect(store.getItem(SERVICE_KEY)).toBeNull();
    expect(await useSetup(code, page, { locks: null })).toEqual({ google: true, email: true });
    expect(JSON.parse(store.getItem(SERVICE_KEY)!)).toEqual(service);
  });
});

describe('setup files', () => {
  it('are read as UTF-8 text up to 6000 bytes and refused unread above', async () => {
    expect(await readSetupFile(new Blob(['\ufeff{"format":"tandrel-setup"} é']))).toBe('{"format":"tandrel-setup"} é');
    expect(await readSetupFile(new Blob(['x'.repeat(6000)]))).toHaveLength(6000);
    await expect(readSetupFile(new Blob(['é'.repeat(3000) + 'x']))).rejects.toThrow('This setup file is too large.');
  });
});
