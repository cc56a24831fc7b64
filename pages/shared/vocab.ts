// The names that looks, moods, symbols, actions and reaction triggers go by.
// Each list is in the order the editor offers it.
import { knownColour, type HexColour } from './colour';

export const HATS = ['auto', 'none', 'flower', 'bow', 'party', 'crown', 'halo', 'nightcap', 'headphones'] as const;
export type Hat = (typeof HATS)[number];

export const EARS = ['cat', 'bunny', 'bear', 'none'] as const;
export type Ears = (typeof EARS)[number];

export const EYE_SHAPES = ['round', 'pill', 'sparkle'] as const;
export type EyeShape = (typeof EYE_SHAPES)[number];

export const STYLES = ['girl', 'boy'] as const;
export type Style = (typeof STYLES)[number];

export const ACTIVITY_LEVELS = ['cozy', 'balanced', 'playful'] as const;
export type ActivityLevel = (typeof ACTIVITY_LEVELS)[number];

export const MOODS = [
  'neutral', 'happy', 'joy', 'proud', 'love', 'content', 'curious', 'shy', 'wink', 'excited',
  'surprised', 'worried', 'sleepy', 'yawn', 'dizzy', 'sad', 'pout', 'cross', 'furious', 'focus',
] as const;
export type Mood = (typeof MOODS)[number];

/** Floating symbols (a card's `emote`). */
export const SYMBOLS = ['heart', 'note', 'star', 'bang', 'ask', 'z', 'zap', 'sun', 'moon', 'flower', 'kiss', 'spark', 'steam'] as const;
export type EmoteSymbol = (typeof SYMBOLS)[number];

/** Desk scenes. */
export const ACTIVITIES = ['explore', 'peekaboo', 'love', 'butterfly', 'busy', 'watch', 'nap', 'zoomies', 'screen'] as const;
export type Activity = (typeof ACTIVITIES)[number];

/** The partner gifts by id, with the emoji the pet holds up. */
export const GIFT_EMOJI: Readonly<Record<string, string>> = Object.freeze({ flower: '🌸', chocolate: '🍫', coffee: '☕', cake: '🍰' });

/** Actions with a gesture clip, plus "walk" and "come", which the desk turns into movement. */
export const GESTURES = [
  'wave', 'hop', 'cheer', 'dance', 'twirl', 'tilt', 'nod', 'shy', 'nuzzle', 'blowkiss', 'giggle', 'look',
  'peek', 'stretch', 'yawn', 'hum', 'wiggle', 'shiver', 'hug', 'sip', 'stomp', 'walk', 'come',
] as const;
export type Gesture = (typeof GESTURES)[number];

/** A card's `do`: the gestures, then the activities. */
export const ACTIONS = [...GESTURES, ...ACTIVITIES] as const;
export type Action = (typeof ACTIONS)[number];

/** Each style's own accent colour; the accent follows the style while it is one of these. */
export const STYLE_COLORS: Readonly<Record<Style, HexColour>> = { girl: knownColour('#b7a3ee'), boy: knownColour('#9db8f2') };

/** Reaction triggers (a card's `when`) with the text the editor shows for each, in order. */
export const TRIGGERS = [
  ['poke', 'You click it'],
  ['pokeMany', 'You poke it a lot'],
  ['cross', 'It gets cross'],
  ['pet', 'You pet it (rub the cursor on it)'],
  ['pickup', 'You pick it up'],
  ['land', 'It lands softly'],
  ['landHard', 'It lands hard'],
  ['perch', 'It lands on top of a window'],
  ['slip', 'The window under it moves'],
  ['hover', 'Your cursor rests beside it'],
  ['shake', 'You wiggle the cursor at it'],
  ['startle', 'The cursor zooms past it'],
  ['lonely', 'You have been far away for a while'],
  ['back', 'You come back after a short break'],
  ['backLong', 'You come back after a long time'],
  ['wake', 'It wakes up'],
  ['sleep', 'It falls asleep'],
  ['morning', 'First hello of the day (morning)'],
  ['afternoon', 'First hello of the day (afternoon)'],
  ['evening', 'First hello of the day (evening)'],
  ['lateNight', 'It is very late'],
  ['musicOn', 'Something starts playing'],
  ['musicOff', 'It stops playing'],
  ['lowBattery', 'Battery is low'],
  ['plugIn', 'Charger plugged in'],
  ['break', 'Time to stretch (you have been at it a while)'],
  ['water', 'Time for a sip of water'],
  ['bedtime', 'It is past bedtime'],
  ['together', 'Quiet moment, you are nearby'],
  ['idle', 'Quiet moment, on its own'],
] as const;
export type Trigger = (typeof TRIGGERS)[number][0];

/** The trigger keys in order. */
export const TRIGGER_KEYS: readonly Trigger[] = TRIGGERS.map(([k]) => k);

/** Trigger key → editor text. A null-prototype object, so built-in member names are not keys. */
export const TRIGGER_TEXT: Readonly<Record<Trigger, string>> = Object.assign(
  Object.create(null) as Record<Trigger, string>,
  Object.fromEntries(TRIGGERS),
);

/** True only for an exact trigger key ("poke", never "poke " or "toString"). */
export function isTrigger(value: unknown): value is Trigger {
  return typeof value === 'string' && Object.hasOwn(TRIGGER_TEXT, value);
}

/** True when `value` is one of the entries of `list`. */
export function isOneOf<T extends string>(list: readonly T[], value: unknown): value is T {
  return typeof value === 'string' && (list as readonly string[]).includes(value);
}
