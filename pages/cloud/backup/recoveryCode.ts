// Recovery codes "nibbo-recovery-v1." and what they open: a pair's root (or
// a backup file's portable root) sealed under a key derived from the
// code's 32-byte secret, and the proof the relay checks. DOM-free.
import { toBase64Url } from '../../shared';
import { MSG_INVALID_ARCHIVE_KEY, WRAPPED_LONGEST } from '../devices';
import { decodeCanonical, deriveKey, deriveProof, isSecret32, newSecret32, open, seal } from '../seal';

export const RECOVERY_PREFIX = 'nibbo-recovery-v1.';
export const MSG_ENTER_CODE = 'Enter the complete Nibbo recovery code.';

const wrapContext = (pair: string) => ['recovery-wrap', pair];

export function makeRecoveryCode(): string {
  return RECOVERY_PREFIX + newSecret32();
}

/** The 32-byte secret of a recovery code (surrounding spaces trimmed); the caller wipes it. */
export function readRecoveryCode(text: unknown): Uint8Array<ArrayBuffer> {
  const code = typeof text === 'string' ? text.trim() : '';
  const tail = code.slice(RECOVERY_PREFIX.length);
  if (!code.startsWith(RECOVERY_PREFIX) || !isSecret32(tail)) throw new Error(MSG_ENTER_CODE);
  return decodeCanonical(tail, 32);
}

/** `root` (a 32-byte secret text) sealed under the code's secret for `pair`. */
export async function recoveryWrap(secret: Uint8Array<ArrayBuffer>, root: string, pair: string): Promise<string> {
  const bytes = decodeCanonical(root, 32);
  try {
    return await seal(await deriveKey(secret, wrapContext(pair)), bytes, wrapContext(pair));
  } finally {
    bytes.fill(0);
  }
}

/** The root sealed by `recoveryWrap`; "Invalid archive key." unless it is 32 bytes. */
export async function recoveryUnwrap(secret: Uint8Array<ArrayBuffer>, cipher: unknown, pair: string): Promise<string> {
  const root = await open(await deriveKey(secret, wrapContext(pair)), cipher, wrapContext(pair), WRAPPED_LONGEST);
  try {
    if (root.length !== 32) throw new Error(MSG_INVALID_ARCHIVE_KEY);
    return toBase64Url(root);
  } finally {
    root.fill(0);
  }
}

/** What the relay keeps to check a recovery: a proof derived from the code's secret. */
export function recoveryProof(secret: Uint8Array<ArrayBuffer>, pair: string): Promise<string> {
  return deriveProof(secret, ['recovery-proof', pair]);
}
