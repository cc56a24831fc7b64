// The names the two pets send each other: the gestures, the gifts and the
// moods, with their emoji and labels, in the order the menus offer them.

export interface PartnerGesture {
  key: string;
  emoji: string;
  label: string;
}

export const PARTNER_GESTURES: readonly PartnerGesture[] = [
  { key: 'pat', emoji: '🐾', label: 'a pat' },
  { key: 'kiss', emoji: '💋', label: 'kiss' },
  { key: 'hug', emoji: '🤗', label: 'hug' },
  { key: 'needhug', emoji: '🫂', label: 'I could use a hug' },
  { key: 'loveyou', emoji: '♥', label: 'love you' },
  { key: 'missyou', emoji: '🥺', label: 'miss you' },
  { key: 'thinking', emoji: '💭', label: 'thinking of you' },
  { key: 'sorry', emoji: '🙏', label: 'sorry' },
];

export interface PartnerGift {
  key: string;
  emoji: string;
  /** As a title names it: "Give a flower". */
  name: string;
}

export const PARTNER_GIFTS: readonly PartnerGift[] = [
  { key: 'flower', emoji: '🌸', name: 'a flower' },
  { key: 'chocolate', emoji: '🍫', name: 'chocolate' },
  { key: 'coffee', emoji: '☕', name: 'coffee' },
  { key: 'cake', emoji: '🍰', name: 'cake' },
];

export interface PartnerMood {
  key: string;
  emoji: string;
  colour: string;
  label: string;
}

export const PARTNER_MOODS: readonly PartnerMood[] = [
  { key: 'happy', emoji: '😊', colour: '#ffd35e', label: 'happy' },
  { key: 'loved', emoji: '🥰', colour: '#ff7fae', label: 'loved' },
  { key: 'tired', emoji: '😴', colour: '#9db8f2', label: 'tired' },
  { key: 'stressed', emoji: '😣', colour: '#ff9a62', label: 'stressed' },
  { key: 'sad', emoji: '😢', colour: '#7fa6e8', label: 'sad' },
  { key: 'missing', emoji: '🥺', colour: '#d59cff', label: 'missing you' },
  { key: 'busy', emoji: '💼', colour: '#8fd3c7', label: 'busy' },
  { key: 'playful', emoji: '😜', colour: '#7ee08a', label: 'playful' },
  { key: 'angry', emoji: '😠', colour: '#ff4e58', label: 'angry' },
];

export const isPartnerGesture = (key: string): boolean => PARTNER_GESTURES.some((g) => g.key === key);
export const isPartnerGift = (key: string): boolean => PARTNER_GIFTS.some((g) => g.key === key);
export const isPartnerMood = (key: string): boolean => PARTNER_MOODS.some((m) => m.key === key);
