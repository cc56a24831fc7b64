// The page side of the host's `local_secret`: bytes sealed for this user on
// this computer under a binding text, and opened again only with it. The
// checks mirror the host's, so a call the host would refuse is never made.
import { toBase64Url, type HostBridge } from '../shared';

export const MSG_INVALID_LOCAL_SECRET = 'Invalid local secret.';
export const BINDING_PREFIX = 'Tandrel:';
export const PROTECT_MAX_BYTES = 1024;
export const UNPROTECT_MAX_BYTES = 4096;
/** The longest base64url text of at most 4096 bytes. */
export const UNPROTECT_MAX_CHARS = 5462;

/**
 * How long a seal can be opened: on this computer (the default), or only
 * while this run of the program lasts (the host then seals under a key it
 * never stores).
 */
export type SecretKeeping = 'computer' | 'run';

export interface LocalSecret {
  /** The sealed bytes of `data` (1 to 1024 bytes) under `binding`. */
  protect(data: Uint8Array, binding: string, keeping?: SecretKeeping): Promise<Uint8Array>;
  /** The bytes sealed under `binding` (1 to 4096 sealed bytes in). */
  unprotect(data: Uint8Array, binding: string): Promise<Uint8Array>;
}

function bindingOk(binding: string): boolean {
  const n = new TextEncoder().encode(binding).length;
  return binding.startsWith(BINDING_PREFIX) && n >= 8 && n <= 128;
}

/** The host's answer as bytes, when it is a list of 1 to `longest` byte values. */
function bytesOf(value: unknown, longest: number): Uint8Array {
  if (!Array.isArray(value) || value.length === 0 || value.length > longest) throw new Error(MSG_INVALID_LOCAL_SECRET);
  const out = new Uint8Array(value.length);
  value.forEach((b, i) => {
    if (!Number.isInteger(b) || b < 0 || b > 255) {
      out.fill(0);
      throw new Error(MSG_INVALID_LOCAL_SECRET);
    }
    out[i] = b as number;
  });
  return out;
}

export function hostLocalSecret(bridge: HostBridge): LocalSecret {
  const call = async (data: Uint8Array, binding: string, protect: boolean, longestIn: number, longestOut: number, keeping?: SecretKeeping) => {
    if (data.length === 0 || data.length > longestIn || !bindingOk(binding)) throw new Error(MSG_INVALID_LOCAL_SECRET);
    const list = Array.from(data);
    let answer: unknown;
    try {
      answer = await bridge.invoke<unknown>('local_secret', { data: list, binding, protect, ...(keeping ? { keep: keeping } : {}) });
    } finally {
      list.fill(0);
    }
    try {
      return bytesOf(answer, longestOut);
    } finally {
      if (Array.isArray(answer)) answer.fill(0);
    }
  };
  return {
    protect: (data, binding, keeping) => call(data, binding, true, PROTECT_MAX_BYTES, UNPROTECT_MAX_BYTES, keeping),
    unprotect: (data, binding) => call(data, binding, false, UNPROTECT_MAX_BYTES, PROTECT_MAX_BYTES),
  };
}

/** Seals the UTF-8 JSON text of `value` and gives its base64url form; the plaintext copy is wiped. */
export async function protectJson(secrets: LocalSecret, value: object, binding: string): Promise<string> {
  const plain = new TextEncoder().encode(JSON.stringify(value));
  try {
    return toBase64Url(await secrets.protect(plain, binding));
  } finally {
    plain.fill(0);
  }
}
