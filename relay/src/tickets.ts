// Socket tickets prove themselves, so the Worker can refuse a forged or stale
// one before any object is reached: reaching a pair's object is what makes
// its storage. A ticket is the pair id, ".", and 32 bytes in base64url: the
// expiry (6 bytes, milliseconds, big-endian), 10 random bytes, and the first
// 16 bytes of an HMAC-SHA256 over the pair id and those 16 bytes. The pair
// object still holds the ticket's hash, so a ticket opens one socket, once,
// for the trusted device it was minted for.
import { sameBytes } from './crypto';

const encoder = new TextEncoder();
const shape = /^([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\.([A-Za-z0-9_-]{42}[AEIMQUYcgkosw048])$/;

export function importTicketKey(raw: Uint8Array): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', raw, { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
}

async function tag(key: CryptoKey, pair: string, head: Uint8Array): Promise<Uint8Array> {
  const data = new Uint8Array([...encoder.encode(`${pair}.`), ...head]);
  return new Uint8Array(await crypto.subtle.sign('HMAC', key, data)).slice(0, 16);
}

const toB64url = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

function fromB64url(text: string): Uint8Array {
  const bin = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

export async function mintTicket(key: CryptoKey, pair: string, expires: number): Promise<{ ticket: string; secret: string }> {
  const head = new Uint8Array(16);
  let t = expires;
  for (let i = 5; i >= 0; i--) {
    head[i] = t % 256;
    t = Math.floor(t / 256);
  }
  head.set(crypto.getRandomValues(new Uint8Array(10)), 6);
  const secret = toB64url(new Uint8Array([...head, ...(await tag(key, pair, head))]));
  return { ticket: `${pair}.${secret}`, secret };
}

// The ticket's pair and secret when this relay minted it and it has not
// expired; null for anything else. The key is asked for only when the
// ticket has a ticket's shape.
export async function checkTicket(
  key: () => Promise<CryptoKey>,
  ticket: string,
  now = Date.now(),
): Promise<{ pair: string; secret: string } | null> {
  const m = shape.exec(ticket);
  if (!m) return null;
  const [, pair, secret] = m as unknown as [string, string, string];
  const raw = fromB64url(secret);
  const head = raw.slice(0, 16);
  let expires = 0;
  for (let i = 0; i < 6; i++) expires = expires * 256 + head[i]!;
  if (expires <= now) return null;
  return sameBytes(await tag(await key(), pair, head), raw.slice(16)) ? { pair, secret } : null;
}
