// Gifts: the draft being prepared, the gift file and what opening a gift
// changes. A gift carries a pet's names, look, size and letters; opening one
// keeps the recipient's own habits, senses, care routines, frame rates and
// reaction cards.
import { STORAGE_KEYS, deepClone, isPlainObject, loadJson, normaliseConfig, saveJson, type PetConfig, type StorageLike } from '../shared';

export const GIFT_DRAFT_KEY = STORAGE_KEYS.giftDraft;
export const GIFT_FILE_NAME = 'Pomu-gift.tandrel-gift';
export const GIFT_FILE_MAX = 250000;
export const GIFT_TOO_LARGE = 'This gift file is too large.';
export const GIFT_NOT_A_GIFT = 'Choose a Pomu gift file.';
export const GIFT_UNREADABLE = 'This gift could not be opened.';
export const GIFT_SAVED = 'Gift file saved. Send it with the Pomu installer.';
export const GIFT_NOT_SAVED = 'The gift file could not be saved.';
export const GIFT_LETTERS_MAX = 80;

/** The stored draft as typed (not normalised), or a fresh one from the owner's pet. */
export function loadDraft(owner: PetConfig, store: StorageLike | null): Record<string, unknown> {
  const stored = loadJson(GIFT_DRAFT_KEY, null, store);
  if (isPlainObject(stored)) return stored;
  const d = deepClone(owner) as unknown as Record<string, unknown> & PetConfig;
  d.owner = '';
  d.giver = 'partner';
  d.giftFrom = '';
  d.notes = [];
  d.dates = [];
  d.care.giftLetters = false;
  return d;
}

export function saveDraft(draft: unknown, store: StorageLike | null): void {
  saveJson(GIFT_DRAFT_KEY, draft, store);
}

/** The gift made from a draft: owner trimmed (or "friend"), letters dropped while they are off. */
export function readyGift(draft: unknown): PetConfig {
  const g = normaliseConfig(draft);
  g.owner = g.owner.trim() || 'friend';
  if (!g.care.giftLetters) g.notes = [];
  return g;
}

export function giftFileText(gift: PetConfig): string {
  return JSON.stringify({ format: 'tandrel-gift', version: 1, pet: gift });
}

/** Reads a gift file's text; throws with the message the page shows. */
export function readGiftFile(text: string, bytes: number): PetConfig {
  if (bytes > GIFT_FILE_MAX) throw new Error(GIFT_TOO_LARGE);
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    throw new Error(GIFT_NOT_A_GIFT);
  }
  if (!isPlainObject(v) || v['format'] !== 'tandrel-gift' || v['version'] !== 1 || !isPlainObject(v['pet'])) throw new Error(GIFT_NOT_A_GIFT);
  return normaliseConfig(v['pet']);
}

/**
 * The owner's configuration after opening a gift: the gift's names, look,
 * size, letters and special days; everything else stays the owner's.
 */
export function withGift(owner: PetConfig, gift: PetConfig): PetConfig {
  const g = normaliseConfig(gift);
  const out = normaliseConfig(owner);
  out.name = g.name;
  out.owner = g.owner;
  out.giver = g.giver;
  out.giftFrom = g.giftFrom;
  out.size = g.size;
  out.colors = g.colors;
  out.look = g.look;
  out.notes = g.notes;
  out.dates = g.dates;
  out.care.giftLetters = g.care.giftLetters;
  return out;
}
