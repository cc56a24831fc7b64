// Gift codes: a whole look-and-habits configuration as one line of text,
// "nibbo:" plus base64url JSON of only what differs from a full-size default pet.
import { type PetConfig, defaultConfig, normaliseConfig } from './config';
import { fromBase64Url, toBase64Url } from './encoding';
import { isPlainObject } from './values';

export const GIFT_PREFIX = 'nibbo:';
/** Longest code body accepted, so a pasted novel is not decoded. */
export const GIFT_CODE_MAX = 200000;

export const GIFT_NOT_A_CODE = 'That does not look like a Nibbo code.';
export const GIFT_DAMAGED = 'That code is damaged.';

function giftBaseline(): PetConfig {
  return { ...defaultConfig(), size: 1 };
}

function difference(value: Record<string, unknown>, base: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(base)) {
    const a = value[key];
    const b = base[key];
    if (isPlainObject(b) && isPlainObject(a)) {
      const d = difference(a, b);
      if (Object.keys(d).length > 0) out[key] = d;
    } else if (JSON.stringify(a) !== JSON.stringify(b)) {
      out[key] = a;
    }
  }
  return out;
}

/** The gift code of a configuration. */
export function makeGiftCode(cfg: unknown): string {
  const diff = difference(normaliseConfig(cfg) as unknown as Record<string, unknown>, giftBaseline() as unknown as Record<string, unknown>);
  delete diff.v;
  return GIFT_PREFIX + toBase64Url(new TextEncoder().encode(JSON.stringify(diff)));
}

const CARRIED_FROM_CURRENT = ['notes', 'dates', 'owner', 'giver', 'giftFrom'] as const;

/**
 * The configuration a gift code carries, found anywhere inside `text`. The
 * owner's own letters, special days and names stay unless the code brings its
 * own. Throws an Error whose message is for the owner.
 */
export function readGiftCode(text: string, current?: unknown): PetConfig {
  const compact = String(text).replace(/\s+/g, '');
  const m = /nibbo:([A-Za-z0-9_-]+)/.exec(compact);
  if (!m || m[1]!.length > GIFT_CODE_MAX) throw new Error(GIFT_NOT_A_CODE);
  let parsed: unknown;
  try {
    const bytes = fromBase64Url(m[1]!);
    parsed = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    throw new Error(GIFT_DAMAGED);
  }
  if (!isPlainObject(parsed)) throw new Error(GIFT_DAMAGED);
  const cfg = normaliseConfig({ size: 1, ...parsed });
  if (current !== undefined) {
    const mine = normaliseConfig(current);
    const target = cfg as unknown as Record<string, unknown>;
    for (const key of CARRIED_FROM_CURRENT) {
      if (!Object.hasOwn(parsed, key)) target[key] = structuredClone(mine[key]);
    }
  }
  return cfg;
}
