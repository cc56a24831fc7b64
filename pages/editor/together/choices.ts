// DOM-free. What the Together page offers: each gesture, gift and mood with
// the try-out the preview pet plays before it is sent, the face each partner
// mood wears, and the tiles' icons.
import { PARTNER_GESTURES, PARTNER_GIFTS, PARTNER_MOODS, type IconName } from '../../shared';
import type { TryOut } from '../preview/logic';
import { cap } from '../controls';

/** The face-screen expression of each partner mood. */
export const MOOD_FACES: Readonly<Record<string, string>> = {
  happy: 'happy',
  loved: 'love',
  tired: 'sleepy',
  stressed: 'worried',
  sad: 'sad',
  missing: 'shy',
  busy: 'focus',
  playful: 'wink',
  angry: 'furious',
};

export const GESTURE_TRY_OUTS: Readonly<Record<string, TryOut>> = {
  pat: { do: 'nuzzle', mood: 'content', emote: 'heart' },
  kiss: { do: 'blowkiss', mood: 'shy' },
  hug: { do: 'selfhug', mood: 'love' },
  needhug: { do: 'selfhug', mood: 'shy' },
  loveyou: { do: 'shy', mood: 'love', emote: 'heart' },
  missyou: { do: 'sigh', mood: 'shy' },
  thinking: { mood: 'happy', emote: 'heart' },
  sorry: { do: 'sigh', mood: 'sad' },
};

export const MOOD_TRY_OUTS: Readonly<Record<string, TryOut>> = {
  happy: { do: 'cheer', mood: 'joy', emote: 'star' },
  loved: { do: 'selfhug', mood: 'love', emote: 'heart' },
  tired: { do: 'yawn', mood: 'yawn' },
  stressed: { do: 'selfhug', mood: 'worried' },
  sad: { do: 'sigh', mood: 'sad' },
  missing: { do: 'shy', mood: 'shy' },
  busy: { do: 'nod', mood: 'focus' },
  playful: { do: 'zoomies' },
  angry: { do: 'furiousStomp', mood: 'furious' },
};

export const GESTURE_ICONS: Readonly<Record<string, IconName>> = {
  pat: 'paw',
  kiss: 'kiss',
  hug: 'hug',
  needhug: 'hug',
  loveyou: 'love',
  missyou: 'missing',
  thinking: 'thinking',
  sorry: 'sorry',
};

export interface Choice {
  key: string;
  label: string;
  icon: IconName;
  tryOut: TryOut;
}

export const GESTURE_CHOICES: readonly (Choice & { send: string })[] = PARTNER_GESTURES.map((g) => ({
  key: g.key,
  label: cap(g.label),
  icon: GESTURE_ICONS[g.key] ?? 'love',
  tryOut: GESTURE_TRY_OUTS[g.key] ?? {},
  send: g.key === 'needhug' ? 'Ask for a hug' : `Send ${g.label}`,
}));

export const GIFT_CHOICES: readonly Choice[] = PARTNER_GIFTS.map((g) => ({
  key: g.key,
  label: cap(g.key),
  icon: g.key as IconName,
  tryOut: { gift: g.emoji, mood: 'happy' },
}));

export const MOOD_CHOICES: readonly (Choice & { face: string })[] = PARTNER_MOODS.map((m) => ({
  key: m.key,
  label: cap(m.label),
  icon: 'love',
  face: MOOD_FACES[m.key] ?? 'happy',
  tryOut: MOOD_TRY_OUTS[m.key] ?? {},
}));

/** The label of a partner mood key, or null. */
export function moodLabel(key: string): string | null {
  return PARTNER_MOODS.find((m) => m.key === key)?.label ?? null;
}
