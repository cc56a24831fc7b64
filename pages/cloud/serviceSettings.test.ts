import { describe, expect, it } from 'vitest';
import { RELEASE_CLOUD_BUILD, parseCloudBuild, type CloudBuild } from './build';
import {
  MSG_KEY,
  MSG_NOT_SETUP,
  MSG_SETUP_UNREADABLE,
  authMessage,
  parseSetup,
  relayMessage,
  setupCode,
  setupFileText,
  validateSettings,
  type ServiceSettings,
} from './serviceSettings';

const release = RELEASE_CLOUD_BUILD;
const testBuild: CloudBuild = { ...RELEASE_CLOUD_BUILD, loopback: true };
const RELAY = 'https://pomu-relay.owner.workers.dev';
const AUTH = 'https://abcdefghijklmnop.supabase.co';
const KEY = 'sb_publishable_AbCdEfGhIjKlMnOpQrStUv_12345678';
const good: ServiceSettings = { relay: RELAY, auth: AUTH, key: KEY, label: 'Our flat' };
const RELAY_MSG = relayMessage(release);
const AUTH_MSG = authMessage(release);
const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64url');
const setupJson = (service: unknown, extra: Record<string, unknown> = {}) =>
  JSON.stringify({ format: 'tandrel-setup', version: 1, service, ...extra });

describe('service settings', () => {
  it('say the domain in their messages', () => {
    expect(RELAY_MSG).toBe('Enter the HTTPS Cloudflare Worker URL, ending in .workers.dev.');
    expect(AUTH_MSG).toBe('Enter the HTTPS Supabase project URL, ending in .supabase.co.');
  });

  // Each case: what comes in (settings object, or setup text), the build, and
  // the settings that come out or the message of the refusal.
  type Case = [string, { settings?: unknown; setup?: string; build?: CloudBuild }, Partial<ServiceSettings> | string];
  const cases: Case[] = [
    ['a relay with one trailing slash is stored without it', { settings: { ...good, relay: `${RELAY}/` } }, { relay: RELAY }],
    ['two trailing slashes are a path', { settings: { ...good, relay: `${RELAY}//` } }, RELAY_MSG],
    ['spaces around an origin are trimmed', { settings: { ...good, auth: `  ${AUTH}/ ` } }, { auth: AUTH }],
    ['a relay with a path', { settings: { ...good, relay: `${RELAY}/v2` } }, RELAY_MSG],
    ['a relay with port 443', { settings: { ...good, relay: `${RELAY}:443` } }, RELAY_MSG],
    ['a relay with another port', { settings: { ...good, relay: `${RELAY}:8443` } }, RELAY_MSG],
    ['a relay over plain http', { settings: { ...good, relay: RELAY.replace('https', 'http') } }, RELAY_MSG],
    ['the bare Workers domain', { settings: { ...good, relay: 'https://workers.dev' } }, RELAY_MSG],
    ['a host that only ends in the domain name', { settings: { ...good, relay: 'https://evilworkers.dev' } }, RELAY_MSG],
    ['upper-case letters in the host', { settings: { ...good, relay: 'https://Pomu-Relay.owner.workers.dev' } }, RELAY_MSG],
    ['a query', { settings: { ...good, relay: `${RELAY}?x=1` } }, RELAY_MSG],
    ['a fragment', { settings: { ...good, relay: `${RELAY}#x` } }, RELAY_MSG],
    ['a user name', { settings: { ...good, relay: 'https://me@pomu-relay.owner.workers.dev' } }, RELAY_MSG],
    ['a relay that is no text', { settings: { ...good, relay: [RELAY] } }, RELAY_MSG],
    ['a relay on the auth domain', { settings: { ...good, relay: AUTH } }, RELAY_MSG],
    ['relay and auth both wrong: the relay message only', { settings: { ...good, relay: 'x', auth: 'y' } }, RELAY_MSG],
    ['an auth on the Workers domain', { settings: { ...good, auth: RELAY } }, AUTH_MSG],
    ['no object at all', { settings: 'text' }, RELAY_MSG],
    ['loopback services in a release build', { settings: { ...good, relay: 'http://127.0.0.1:8787' } }, RELAY_MSG],
    ['loopback services in a test build', { settings: { ...good, relay: 'http://127.0.0.1:8787/', auth: 'http://localhost:54321' }, build: testBuild }, { relay: 'http://127.0.0.1:8787', auth: 'http://localhost:54321' }],
    ['https on loopback, which no connect source allows', { settings: { ...good, relay: 'https://127.0.0.1:8787' }, build: testBuild }, relayMessage(testBuild)],
    ['a loopback path in a test build', { settings: { ...good, relay: 'http://127.0.0.1:8787/v2' }, build: testBuild }, relayMessage(testBuild)],
    ['the hosted domains still count in a test build', { settings: good, build: testBuild }, good],
    ['a key containing "your-"', { settings: { ...good, key: 'sb_publishable_your-key-here' } }, MSG_KEY],
    ['a key containing "REPLACE_ME"', { settings: { ...good, key: 'sb_publishable_replace_me_now' } }, MSG_KEY],
    ['a secret key', { settings: { ...good, key: 'sb_secret_AbCdEfGhIjKlMnOpQrStUv_12345678' } }, MSG_KEY],
    ['a key too short', { settings: { ...good, key: 'sb_publishable_abc' } }, MSG_KEY],
    ['a key with other characters', { settings: { ...good, key: 'sb_publishable_abc.def' } }, MSG_KEY],
    ['a key that is no text', { settings: { ...good, key: 12345678 } }, MSG_KEY],
    ['a key with spaces around it', { settings: { ...good, key: ` ${KEY} ` } }, { key: KEY }],
    ['a label of only control characters', { settings: { ...good, label: '\u0001\u0002\u007f\n' } }, { label: 'Our place' }],
    ['no label', { settings: { relay: RELAY, auth: AUTH, key: KEY } }, { label: 'Our place' }],
    ['a 60-character label keeps 48', { settings: { ...good, label: 'x'.repeat(48) + 'y'.repeat(12) } }, { label: 'x'.repeat(48) }],
    ['control characters inside a label', { settings: { ...good, label: ' Our\tflat ' } }, { label: 'Ourflat' }],
    ['a setup code', { setup: `tandrel-setup:${b64(setupJson(good))}` }, good],
    ['a setup code with spaces around it', { setup: `\n tandrel-setup:${b64(setupJson(good))} \n` }, good],
    ['a code prefix in another letter case', { setup: `Tandrel-Setup:${b64(setupJson(good))}` }, MSG_SETUP_UNREADABLE],
    ['a pasted setup file', { setup: JSON.stringify(JSON.parse(setupJson(good)), null, 2) }, good],
    ['version "1" as text', { setup: setupJson(good, { version: '1' }) }, MSG_NOT_SETUP],
    ['another format', { setup: setupJson(good, { format: 'tandrel-gift' }) }, MSG_NOT_SETUP],
    ['JSON that is no object', { setup: '[1,2]' }, MSG_NOT_SETUP],
    ['text that is no JSON', { setup: 'hello' }, MSG_SETUP_UNREADABLE],
    ['a code that is no base64url', { setup: 'tandrel-setup:***' }, MSG_SETUP_UNREADABLE],
    ['a code whose bytes are no UTF-8', { setup: `tandrel-setup:${Buffer.from([0xff, 0xfe, 0x7b]).toString('base64url')}` }, MSG_SETUP_UNREADABLE],
    ['setup text over 6000 characters', { setup: setupJson({ ...good, label: 'x'.repeat(6000) }) }, MSG_SETUP_UNREADABLE],
    ['a setup whose service breaks a rule', { setup: setupJson({ ...good, auth: 'https://supabase.co' }) }, AUTH_MSG],
  ];

  it.each(cases)('%s', (_name, input, want) => {
    const build = input.build ?? release;
    const run = () => (input.setup !== undefined ? parseSetup(input.setup, build) : validateSettings(input.settings, build));
    if (typeof want === 'string') {
      expect(run).toThrow(new Error(want));
    } else {
      const out = run();
      expect(out).toEqual({ ...good, ...want });
      expect(Object.keys(out)).toEqual(['relay', 'auth', 'key', 'label']);
    }
  });

  it('writes setup codes and files from the validated record, in table order, and reads them back', () => {
    const messy = { label: ' Our flat ', key: ` ${KEY}`, auth: `${AUTH}/`, relay: RELAY, extra: 'dropped' };
    const code = setupCode(messy as unknown as ServiceSettings, release);
    expect(code.startsWith('tandrel-setup:')).toBe(true);
    expect(code).not.toContain('=');
    expect(Buffer.from(code.slice(14), 'base64url').toString()).toBe(
      `{"format":"tandrel-setup","version":1,"service":{"relay":"${RELAY}","auth":"${AUTH}","key":"${KEY}","label":"Our flat"}}`,
    );
    expect(parseSetup(code, release)).toEqual(good);
    const file = setupFileText(good, release);
    expect(file.split('\n')[1]).toBe('  "format": "tandrel-setup",');
    expect(parseSetup(file, release)).toEqual(good);
    expect(() => setupCode({ ...good, relay: 'http://x' }, release)).toThrow(RELAY_MSG);
  });

  it('take the build settings from the page, release rules when they are missing or odd', () => {
    expect(parseCloudBuild('__POMU_CLOUD_BUILD__')).toEqual(RELEASE_CLOUD_BUILD);
    expect(parseCloudBuild(null)).toEqual(RELEASE_CLOUD_BUILD);
    expect(parseCloudBuild('{"loopback":"yes","workersDomain":"Bad Domain"}')).toEqual(RELEASE_CLOUD_BUILD);
    expect(parseCloudBuild(JSON.stringify({ workersDomain: 'example.dev', supabaseDomain: 'example.co', loopback: true, service: good }))).toEqual({
      workersDomain: 'example.dev',
      supabaseDomain: 'example.co',
      loopback: true,
      bundled: good,
    });
  });
});
