// The pet configuration "nibbo.cfg": everything the owner chooses about the
// pet. Every reader and writer goes through `normaliseConfig`, which accepts
// anything and returns a complete, valid record with its keys in a fixed
// order (the editor compares records as JSON text).
import { hexColour, knownColour, type HexColour } from './colour';
import { defaultCards } from './defaultCards';
import type { ReactionCard } from './reactionCard';
import { type StorageLike, pageStorage } from './inject';
import { clamp } from './numeric';
import { loadJson, loadText, saveJson } from './storage';
import { STORAGE_KEYS } from './storageKeys';
import { cleanLine } from './text';
import { isPlainObject, toNumber } from './values';
import {
  ACTIONS, ACTIVITY_LEVELS, EARS, EYE_SHAPES, HATS, MOODS, STYLE_COLORS, STYLES, SYMBOLS, isOneOf, isTrigger,
  type ActivityLevel, type Ears, type EyeShape, type Hat, type Style,
} from './vocab';

export type { ReactionCard } from './reactionCard';

export const CONFIG_KEY = STORAGE_KEYS.config;
export const CONFIG_VERSION = 2;

export interface PetColors {
  body: HexColour;
  accent: HexColour;
  screen: HexColour;
  eyes: HexColour;
  scarf: HexColour;
}

export interface PetLook {
  style: Style;
  mark: boolean;
  hat: Hat;
  ears: Ears;
  eyes: EyeShape;
  head: number;
  belly: number;
  cheeks: boolean;
  scarf: boolean;
  glossy: boolean;
  tail: boolean;
}

export type HomeCorner = 'left' | 'right';
export type CoveredChoice = 'small' | 'hide' | 'full';

export interface DeskHabits {
  corner: HomeCorner;
  roam: boolean;
  covered: CoveredChoice;
  shortcuts: boolean;
}

export interface Personality {
  activity: ActivityLevel;
  energy: number;
  wanderlust: number;
  cuddly: number;
  chatty: number;
  sulk: boolean;
  sleepAfterMin: number;
  bedtime: number;
  windDown: boolean;
}

export interface Senses {
  music: boolean;
  dance: boolean;
  calls: boolean;
  windows: boolean;
  fullscreen: boolean;
  battery: boolean;
  clock: boolean;
}

export interface Care {
  noteEveryMin: number;
  giftLetters: boolean;
  quietMin: number;
  water: boolean;
  waterEveryMin: number;
  stretch: boolean;
  stretchEveryMin: number;
  checkin: boolean;
  focusMin: number;
  breakMin: number;
  longBreakMin: number;
}

export interface FpsCaps {
  awake: number;
  asleep: number;
}

export interface SpecialDay {
  label: string;
  m: number;
  d: number;
}

export interface PetConfig {
  v: number;
  name: string;
  owner: string;
  giver: string;
  giftFrom: string;
  size: number;
  sound: number;
  reduceMotion: boolean;
  lite: boolean;
  colors: PetColors;
  look: PetLook;
  desk: DeskHabits;
  personality: Personality;
  senses: Senses;
  care: Care;
  notes: string[];
  dates: SpecialDay[];
  cards: ReactionCard[];
  fps: FpsCaps;
}

/** A pet's look as it travels to a partner or comes from a guest. */
export interface PetLookRecord {
  name: string;
  colors: PetColors;
  look: PetLook;
}

/** A fresh copy of the default configuration. */
export function defaultConfig(): PetConfig {
  return {
    v: CONFIG_VERSION,
    name: 'Nibbo',
    owner: 'friend',
    giver: 'partner',
    giftFrom: '',
    size: 0.6,
    sound: 0.35,
    reduceMotion: false,
    lite: false,
    colors: {
      body: knownColour('#faf6f8'), accent: STYLE_COLORS.girl, screen: knownColour('#0c0a14'),
      eyes: knownColour('#f6f4ff'), scarf: knownColour('#ef5a52'),
    },
    look: {
      style: 'girl', mark: true, hat: 'auto', ears: 'cat', eyes: 'round', head: 1, belly: 1,
      cheeks: true, scarf: false, glossy: false, tail: false,
    },
    desk: { corner: 'left', roam: true, covered: 'small', shortcuts: true },
    personality: {
      activity: 'balanced', energy: 0.5, wanderlust: 0.35, cuddly: 0.6, chatty: 0.6, sulk: true,
      sleepAfterMin: 3, bedtime: 23.5, windDown: true,
    },
    senses: { music: true, dance: false, calls: true, windows: true, fullscreen: true, battery: true, clock: true },
    care: {
      noteEveryMin: 120, giftLetters: false, quietMin: 30, water: true, waterEveryMin: 60, stretch: true,
      stretchEveryMin: 50, checkin: true, focusMin: 25, breakMin: 5, longBreakMin: 15,
    },
    notes: [],
    dates: [],
    cards: defaultCards(),
    fps: { awake: 30, asleep: 8 },
  };
}

export const NOTES_MAX = 80;
export const NOTE_LENGTH = 180;
export const DATES_MAX = 20;
export const CARDS_MAX = 120;
export const SAY_LENGTH = 120;
export const DATE_LABEL_LENGTH = 80;

// Ranges and caps are looked up by the field's own name, wherever it sits.
const RANGES: Readonly<Record<string, readonly [number, number]>> = {
  v: [2, 2], size: [0.25, 1.6], sound: [0, 1], head: [0.85, 1.2], belly: [0.85, 1.3],
  energy: [0, 1], wanderlust: [0, 1], cuddly: [0, 1], chatty: [0, 1], sleepAfterMin: [1, 60], bedtime: [19, 27],
  noteEveryMin: [5, 720], quietMin: [5, 240], waterEveryMin: [15, 240], stretchEveryMin: [15, 240],
  focusMin: [5, 90], breakMin: [1, 30], longBreakMin: [5, 60], awake: [10, 60], asleep: [2, 15],
};
/** The range a numeric setting is clamped to, looked up by its field's name. */
export function settingRange(name: string): readonly [number, number] {
  return RANGES[name] ?? [-1e9, 1e9];
}
const CAPS: Readonly<Record<string, number>> = { name: 24, owner: 24, giver: 32, giftFrom: 32 };
const ENUMS: Readonly<Record<string, readonly string[]>> = {
  hat: HATS, ears: EARS, eyes: EYE_SHAPES, style: STYLES, activity: ACTIVITY_LEVELS,
  corner: ['left', 'right'], covered: ['small', 'hide', 'full'],
};
const LIST_FIELDS = new Set(['notes', 'dates', 'cards']);

function own(obj: unknown, key: string): unknown {
  return isPlainObject(obj) && Object.hasOwn(obj, key) ? obj[key] : undefined;
}

function normaliseField(def: unknown, input: unknown, name: string): unknown {
  if (typeof def === 'number') {
    const n = toNumber(input);
    if (n === null) return def;
    const [lo, hi] = settingRange(name);
    return clamp(n, lo, hi);
  }
  if (typeof def === 'boolean') return typeof input === 'boolean' ? input : def;
  if (typeof def === 'string') {
    if (typeof input !== 'string') return def;
    if (def.startsWith('#')) return hexColour(input) ?? def;
    const choices = ENUMS[name];
    if (choices) return choices.includes(input) ? input : def;
    return cleanLine(input, CAPS[name] ?? 40);
  }
  if (isPlainObject(def)) {
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(def)) {
      if (LIST_FIELDS.has(key)) continue;
      out[key] = normaliseField(def[key], own(input, key), key);
    }
    return out;
  }
  return def;
}

function normaliseSpecialDay(input: Record<string, unknown>): SpecialDay {
  const int = (v: unknown) => (Number(v) | 0);
  return {
    label: cleanLine(own(input, 'label'), DATE_LABEL_LENGTH),
    m: clamp(int(own(input, 'm')), 1, 12),
    d: clamp(int(own(input, 'd')), 1, 31),
  };
}

function normaliseCard(input: Record<string, unknown>): ReactionCard | null {
  const when = own(input, 'when');
  if (!isTrigger(when)) return null;
  const d = own(input, 'do');
  const mood = own(input, 'mood');
  const emote = own(input, 'emote');
  return {
    when,
    do: isOneOf(ACTIONS, d) ? d : '',
    mood: isOneOf(MOODS, mood) ? mood : '',
    say: cleanLine(own(input, 'say'), SAY_LENGTH),
    emote: isOneOf(SYMBOLS, emote) ? emote : '',
  };
}

const DEFAULTS = defaultConfig();

/** Any value → a complete, valid configuration; unusable values fall back to their defaults. */
export function normaliseConfig(input: unknown): PetConfig {
  const cfg = normaliseField(DEFAULTS, input, '') as PetConfig;
  // normaliseField skips the lists; put them back in their place in the key order
  const notesIn = own(input, 'notes');
  const notes = Array.isArray(notesIn)
    ? notesIn.slice(0, NOTES_MAX).map((n) => cleanLine(n, NOTE_LENGTH).trim()).filter((n) => n !== '')
    : [];

  const careIn = own(input, 'care');
  if (notes.length > 0 && !(isPlainObject(careIn) && Object.hasOwn(careIn, 'giftLetters'))) cfg.care.giftLetters = true;
  const giverIn = own(input, 'giver');
  if (notes.length > 0 && !(isPlainObject(input) && Object.hasOwn(input, 'giftFrom')) && typeof giverIn === 'string') {
    cfg.giftFrom = cleanLine(giverIn, CAPS.giftFrom!);
  }

  const datesIn = own(input, 'dates');
  const dates = Array.isArray(datesIn) ? datesIn.slice(0, DATES_MAX).filter(isPlainObject).map(normaliseSpecialDay) : [];

  const cardsIn = own(input, 'cards');
  let cards: ReactionCard[];
  if (Array.isArray(cardsIn)) {
    cards = [];
    for (const c of cardsIn.slice(0, CARDS_MAX)) {
      const card = isPlainObject(c) ? normaliseCard(c) : null;
      if (card) cards.push(card);
    }
    if (!(isPlainObject(careIn) && Object.hasOwn(careIn, 'water'))) {
      for (const when of ['water', 'bedtime'] as const) {
        if (!cards.some((c) => c.when === when)) cards.push(...defaultCards().filter((c) => c.when === when));
      }
    }
    const sensesIn = own(input, 'senses');
    if (!(isPlainObject(sensesIn) && Object.hasOwn(sensesIn, 'dance'))) {
      cards = cards.filter((c) => c.when !== 'musicOn' && c.when !== 'musicOff');
      cards.push(...defaultCards().filter((c) => c.when === 'musicOn'));
    }
  } else {
    cards = defaultCards();
  }

  return {
    v: cfg.v, name: cfg.name, owner: cfg.owner, giver: cfg.giver, giftFrom: cfg.giftFrom, size: cfg.size, sound: cfg.sound,
    reduceMotion: cfg.reduceMotion, lite: cfg.lite, colors: cfg.colors, look: cfg.look, desk: cfg.desk,
    personality: cfg.personality, senses: cfg.senses, care: cfg.care, notes, dates, cards, fps: cfg.fps,
  };
}

/**
 * The stored configuration, normalised. A record of another version keeps its
 * settings but not its colours and look, whose meaning has changed since.
 */
export function loadConfig(store: StorageLike | null = pageStorage()): PetConfig {
  const stored = loadJson(CONFIG_KEY, null, store);
  if (isPlainObject(stored) && stored.v !== CONFIG_VERSION) {
    const { colors: _colors, look: _look, ...rest } = stored;
    return normaliseConfig(rest);
  }
  return normaliseConfig(stored);
}

export function saveConfig(cfg: unknown, store: StorageLike | null = pageStorage()): void {
  saveJson(CONFIG_KEY, normaliseConfig(cfg), store);
}

/** The stored text under "nibbo.cfg" ("" when absent or unreadable), to notice changes cheaply. */
export function rawConfigText(store: StorageLike | null = pageStorage()): string {
  return loadText(CONFIG_KEY, store) ?? '';
}

/** The look of a partner or guest, from any value. */
export function lookOf(value: unknown): PetLookRecord {
  const src = isPlainObject(value) ? { colors: value.colors, look: value.look, name: value.name } : { name: '' };
  const cfg = normaliseConfig(src);
  return { name: cfg.name, colors: cfg.colors, look: cfg.look };
}

/** Copies of the pet's own look, for sending. */
export function pickLook(cfg: PetConfig): PetLookRecord {
  return { name: cfg.name, colors: { ...cfg.colors }, look: { ...cfg.look } };
}

/** The accent after a switch to `style`: it follows the style while it is still a style colour, else it stays. */
export function accentForStyle(accent: HexColour, style: Style): HexColour {
  return Object.values(STYLE_COLORS).includes(accent) ? STYLE_COLORS[style] : accent;
}
