// In the desktop program the refresh token never rests in storage in the
// clear: it is sealed by the host (`local_secret`, bound to this account on
// this service) before the session record is written, and unsealed only for
// the moment of a refresh. A plain browser has no host and keeps it as it is.
import { fromBase64Url, hostBridge, toBase64Url, type HostBridge } from '../shared';
import { MSG_INVALID_LOCAL_SECRET, UNPROTECT_MAX_CHARS, hostLocalSecret } from './localSecret';

export interface RefreshSealer {
  /** The stored form of `token` for the account `user` of `issuer`. */
  seal(token: string, issuer: string, user: string): Promise<string>;
  /** The token back from its stored form; fails when it was not sealed here for that account. */
  open(stored: string, issuer: string, user: string): Promise<string>;
}

/** Marks a sealed refresh token in the session record. */
export const SEALED_PREFIX = 'sealed:';

export const MSG_SEALED_UNREADABLE = 'Invalid protected sign-in.';

async function binding(issuer: string, user: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(`${issuer}\n${user}`));
  return `Tandrel:session:${toBase64Url(new Uint8Array(digest))}`;
}

// The host's own refusals pass unchanged; a malformed exchange reads as an unusable seal.
const unreadable = (e: unknown): never => {
  throw e instanceof Error && e.message === MSG_INVALID_LOCAL_SECRET ? new Error(MSG_SEALED_UNREADABLE) : e;
};

export function hostSealer(bridge: HostBridge): RefreshSealer {
  const secrets = hostLocalSecret(bridge);
  return {
    async seal(token, issuer, user) {
      // The token travels as its UTF-8 bytes: a JSON text of one string would only add quotes.
      const plain = new TextEncoder().encode(token);
      try {
        return SEALED_PREFIX + toBase64Url(await secrets.protect(plain, await binding(issuer, user)).catch(unreadable));
      } finally {
        plain.fill(0);
      }
    },
    async open(stored, issuer, user) {
      const text = stored.startsWith(SEALED_PREFIX) ? stored.slice(SEALED_PREFIX.length) : '';
      if (text.length === 0 || text.length > UNPROTECT_MAX_CHARS) throw new Error(MSG_SEALED_UNREADABLE);
      let sealed: Uint8Array;
      try {
        sealed = fromBase64Url(text);
      } catch {
        throw new Error(MSG_SEALED_UNREADABLE);
      }
      const bytes = await secrets.unprotect(sealed, await binding(issuer, user)).catch(unreadable);
      try {
        return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      } catch {
        throw new Error(MSG_SEALED_UNREADABLE);
      } finally {
        bytes.fill(0);
      }
    },
  };
}

/** The sealer of this page: the host's in the desktop program, none in a plain browser. */
export function pageSealer(): RefreshSealer | null {
  const bridge = hostBridge();
  return bridge ? hostSealer(bridge) : null;
}
