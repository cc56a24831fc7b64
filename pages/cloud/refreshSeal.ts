// In the desktop program the refresh token never rests in storage in the
// clear: it is sealed by the host (`local_secret`, bound to this account on
// this service) before the session record is written, and unsealed only for
// the moment of a refresh. A plain browser has no host and keeps it as it is.
//
// Where the host keeps its key in a file inside the profile (no Secret
// Service), a copy of the profile opens what it sealed; the token is then
// sealed for the running program only, unless the owner chose to keep the
// sign-in on this computer.
import { fromBase64Url, hostBridge, isPlainObject, toBase64Url, type HostBridge } from '../shared';
import { MSG_INVALID_LOCAL_SECRET, UNPROTECT_MAX_CHARS, hostLocalSecret, type SecretKeeping } from './localSecret';

/** Where a sealed refresh token can be opened again: on this computer, or only until the program ends. */
export type RefreshKeeping = SecretKeeping;

export interface RefreshSealer {
  /** The stored form of `token` for the account `user` of `issuer`. */
  seal(token: string, issuer: string, user: string, keeping: RefreshKeeping): Promise<string>;
  /** The token back from its stored form; fails when it was not sealed here for that account. */
  open(stored: string, issuer: string, user: string): Promise<string>;
  /** Whether what is kept on this computer is guarded by a Secret Service, apart from the profile. */
  secretService(): Promise<boolean>;
}

/** Marks a refresh token sealed on this computer in the session record. */
export const SEALED_PREFIX = 'sealed:';
/** Marks one sealed for the running program only. */
export const RUN_SEALED_PREFIX = 'sealed-run:';

/** How the stored refresh text was kept: by its marker. */
export function keepingOf(stored: string): RefreshKeeping {
  return stored.startsWith(RUN_SEALED_PREFIX) ? 'run' : 'computer';
}

/** Whether the stored refresh text is sealed (either way). */
export const isSealed = (stored: string): boolean => stored.startsWith(SEALED_PREFIX) || stored.startsWith(RUN_SEALED_PREFIX);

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
    async seal(token, issuer, user, keeping) {
      // The token travels as its UTF-8 bytes: a JSON text of one string would only add quotes.
      const plain = new TextEncoder().encode(token);
      try {
        const sealed = await secrets.protect(plain, await binding(issuer, user), keeping).catch(unreadable);
        return (keeping === 'run' ? RUN_SEALED_PREFIX : SEALED_PREFIX) + toBase64Url(sealed);
      } finally {
        plain.fill(0);
      }
    },
    async open(stored, issuer, user) {
      const prefix = keepingOf(stored) === 'run' ? RUN_SEALED_PREFIX : SEALED_PREFIX;
      const text = stored.startsWith(prefix) ? stored.slice(prefix.length) : '';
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
    async secretService() {
      const status = await bridge.invoke<unknown>('local_secret_status');
      return isPlainObject(status) && status.secretService === true;
    },
  };
}

/** The sealer of this page: the host's in the desktop program, none in a plain browser. */
export function pageSealer(): RefreshSealer | null {
  const bridge = hostBridge();
  return bridge ? hostSealer(bridge) : null;
}
