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

/** `diff` laid over `base`: plain objects merge member by member, anything else replaces. */
function overlay(base: Record<string, unknown>, diff: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = { ...base };
  for (const key of Object.keys(diff)) {
    if (key === '__proto__') continue;
    const b = base[key];
    const d = diff[key];
    out[key] = isPlainObject(b) && isPlainObject(d) ? overlay(b, d) : d;
  }
  return out;
}

/**
 * Code bodies to try, or null when there is no code: the run after the first
 * "nibbo:" in the text with all white space removed, then (newest cut first)
 * shorter runs ending where white space was, so a code broken over lines
 * joins up again while words after it on the same run fall away.
 */
function candidates(text: string): string[] | null {
  let compact = '';
  const cuts: number[] = [];
  for (const part of text.split(/\s+/)) {
    if (part === '') continue;
    if (compact !== '') cuts.push(compact.length);
    compact += part;
  }
  const m = /nibbo:([A-Za-z0-9_-]+)/.exec(compact);
  if (!m || m[1]!.length > GIFT_CODE_MAX) return null;
  const start = m.index + GIFT_PREFIX.length;
  const body = m[1]!;
  const shorter = cuts
    .filter((c) => c > start && c < start + body.length)
    .reverse()
    .slice(0, 32)
    .map((c) => body.slice(0, c - start));
  return [body, ...shorter];
}

function decode(body: string): unknown {
  try {
    const bytes = fromBase64Url(body);
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return undefined;
  }
}

/**
 * The configuration a gift code carries, found anywhere inside `text`. The
 * owner's own letters, special days and names stay unless the code brings its
 * own. Throws an Error whose message is for the owner.
 */
export function readGiftCode(text: string, current?: unknown): PetConfig {
  const bodies = candidates(String(text));
  if (!bodies) throw new Error(GIFT_NOT_A_CODE);
  let parsed: unknown;
  for (const body of bodies) {
    parsed = decode(body);
    if (isPlainObject(parsed)) break;
  }
  if (!isPlainObject(parsed)) throw new Error(GIFT_DAMAGED);
  // A code holds only what differs from the full-size default pet, so it is
  // read back onto that pet. Normalising the bare difference would take the
  // members it leaves out (care.water, senses.dance, care.giftLetters) for an
  // old record and rewrite the giver's cards and letters.
  const cfg = normaliseConfig(overlay(giftBaseline() as unknown as Record<string, unknown>, parsed));
  if (current !== undefined) {
    const mine = normaliseConfig(current);
    const target = cfg as unknown as Record<string, unknown>;
    for (const key of CARRIED_FROM_CURRENT) {
      if (!Object.hasOwn(parsed, key)) target[key] = structuredClone(mine[key]);
    }
  }
  return cfg;
}
