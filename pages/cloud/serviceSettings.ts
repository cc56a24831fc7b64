// The service settings record {relay, auth, key, label}: the rules that make
// one acceptable, and the setup file and setup code two partners share it by.
// Every way a record comes in (typed fields, a file, a code, storage, the
// default service) passes `validateSettings`.
import { fromBase64Url, toBase64Url } from '../shared';
import type { CloudBuild } from './build';

export interface ServiceSettings {
  relay: string;
  auth: string;
  key: string;
  label: string;
}

export const DEFAULT_LABEL = 'Our place';
export const LABEL_MAX = 48;
export const SETUP_FORMAT = 'tandrel-setup';
export const SETUP_CODE_PREFIX = 'tandrel-setup:';
export const SETUP_FILE_NAME = 'Pomu.tandrel-setup';
export const SETUP_FILE_TYPE = 'application/json';
/** Longest setup text (file or code) read, in characters; files are refused above this many bytes. */
export const SETUP_MAX = 6000;
/** The publishable key's prefix on the hosted service. */
export const PUBLISHABLE_PREFIX = 'sb_publishable_';

export const MSG_KEY = 'Use the Supabase publishable key. Never enter a secret or service-role key.';
export const MSG_SETUP_UNREADABLE = 'Choose a Pomu setup file or paste its setup code.';
export const MSG_NOT_SETUP = 'This is not a Pomu service setup.';
export const MSG_FILE_TOO_LARGE = 'This setup file is too large.';
export const relayMessage = (build: CloudBuild): string =>
  `Enter the HTTPS Cloudflare Worker URL, ending in .${build.workersDomain}.`;
export const authMessage = (build: CloudBuild): string =>
  `Enter the HTTPS Supabase project URL, ending in .${build.supabaseDomain}.`;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * The origin `value` names when it is one: https, no port, a host under
 * `domain`, nothing after the host, exactly as the URL parser writes it back
 * (one trailing "/" is forgiven). Test builds also take http on loopback,
 * with a port, as their connect sources do. Null otherwise.
 */
export function serviceOrigin(value: unknown, domain: string, loopback: boolean): string | null {
  if (typeof value !== 'string') return null;
  let text = value.trim();
  if (text.endsWith('/')) text = text.slice(0, -1);
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.username !== '' || url.password !== '' || url.origin !== text) return null;
  const host = url.hostname;
  // The test build's loopback connect sources: http on 127.0.0.1 or localhost, any port.
  if (loopback && (host === '127.0.0.1' || host === 'localhost') && url.protocol === 'http:') {
    return text;
  }
  const suffix = `.${domain}`;
  const ok = url.protocol === 'https:' && url.port === '' && host.endsWith(suffix) && host.length > suffix.length && !host.endsWith(`.${suffix}`);
  return ok ? text : null;
}

/** Control characters out, trimmed, at most 48 characters; "Our place" when nothing is left. */
export function cleanLabel(value: unknown): string {
  const text = typeof value === 'string' ? value : '';
  // eslint-disable-next-line no-control-regex
  const cut = Array.from(text.replace(/[\u0000-\u001f\u007f]/g, '').trim()).slice(0, LABEL_MAX).join('');
  return cut === '' ? DEFAULT_LABEL : cut;
}

export function isPublishableKey(key: string): boolean {
  if (!key.startsWith(PUBLISHABLE_PREFIX) || !/^[A-Za-z0-9_-]{4,256}$/.test(key.slice(PUBLISHABLE_PREFIX.length))) return false;
  const upper = key.toUpperCase();
  return !upper.includes('REPLACE_ME') && !upper.includes('YOUR-');
}

/** The settings `value` describes, or an Error with the first rule it breaks (relay, auth, key). */
export function validateSettings(value: unknown, build: CloudBuild): ServiceSettings {
  const o = isObject(value) ? value : {};
  const relay = serviceOrigin(o.relay, build.workersDomain, build.loopback);
  if (relay === null) throw new Error(relayMessage(build));
  const auth = serviceOrigin(o.auth, build.supabaseDomain, build.loopback);
  if (auth === null) throw new Error(authMessage(build));
  const key = typeof o.key === 'string' ? o.key.trim() : '';
  if (!isPublishableKey(key)) throw new Error(MSG_KEY);
  return { relay, auth, key, label: cleanLabel(o.label) };
}

function setupObject(settings: ServiceSettings, build: CloudBuild) {
  return { format: SETUP_FORMAT, version: 1, service: validateSettings(settings, build) };
}

/** "tandrel-setup:" and the compact JSON of the setup object in base64url. */
export function setupCode(settings: ServiceSettings, build: CloudBuild): string {
  return SETUP_CODE_PREFIX + toBase64Url(new TextEncoder().encode(JSON.stringify(setupObject(settings, build))));
}

/** The setup file's text: the setup object indented by two spaces. */
export function setupFileText(settings: ServiceSettings, build: CloudBuild): string {
  return JSON.stringify(setupObject(settings, build), null, 2);
}

/** The settings in a setup file's text or a pasted setup code (or pasted file text). */
export function parseSetup(input: unknown, build: CloudBuild): ServiceSettings {
  const text = String(input ?? '').trim();
  let parsed: unknown;
  try {
    if (text.length > SETUP_MAX) throw new Error('too long');
    if (text.startsWith(SETUP_CODE_PREFIX)) {
      const bytes = fromBase64Url(text.slice(SETUP_CODE_PREFIX.length));
      parsed = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    } else {
      parsed = JSON.parse(text);
    }
  } catch {
    throw new Error(MSG_SETUP_UNREADABLE);
  }
  if (!isObject(parsed) || parsed.format !== SETUP_FORMAT || parsed.version !== 1) throw new Error(MSG_NOT_SETUP);
  return validateSettings(parsed.service, build);
}
