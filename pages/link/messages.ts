// DOM-free. The messages the two pets send each other, by kind (`k`), in the
// shapes the desk and the editor build them (plain object types, so each is a
// `Message` the kinds' rules check). Cleaning what arrives is the kinds' work (kinds/kindRules.ts).
import type { Task } from '../shared';
import type { NoteTone } from './kinds';

export type { NoteTone } from './kinds';

/** A keepsake note's day and the mark it leaves in the jar. */
export type Keepsake = {
  day: string;
  mark: string;
};

export type NoteMessage = {
  k: 'note';
  /** At most 180 characters; line breaks kept. */
  t: string;
  /** Urgent: shown before other waiting messages (never on a whisper). */
  u?: boolean;
  /** A sealed whisper's tone. */
  tone?: NoteTone;
  /** A sky note's drawing (tender notes only). */
  trace?: unknown;
  /** A memory for the jar (tender notes only). */
  keepsake?: Keepsake;
};

export type MoodMessage = {
  k: 'mood';
  /** A mood key or "clear". */
  m: string;
  t?: string;
  ref?: string;
};

export type GiftMessage = {
  k: 'gift';
  g: string;
};

export type NudgeMessage = {
  k: 'nudge';
  /** A gesture key. */
  n: string;
  u?: boolean;
  ref?: string;
};

/** A reminder for the partner: the reminder's own members, its text as `t`. */
export type ReminderMessage = {
  k: 'rem';
  id: string;
  t: string;
  at: number;
  ch: number;
  every?: unknown;
  reask?: unknown;
  tries?: unknown;
  del?: boolean;
  u?: boolean;
};

/** A shared task: the task's own members beside `k`. */
export type TaskMessage = { k: 'task' } & { [M in keyof Task]: Task[M] };

export type AckWhat = 'opened' | 'done' | 'snoozed' | 'forgiven' | 'accepted' | 'off';

export type AckMessage = {
  k: 'ack';
  ref: string;
  what: AckWhat;
  about?: 'rem' | 'task' | 'gesture';
  /** A snoozed reminder's new time. */
  at?: number;
};

export type NightMessage = {
  k: 'night';
};

export type BeatMessage = {
  k: 'beat';
  on: boolean;
};

export type VisitMessage = {
  k: 'visit';
  on: boolean;
  look?: unknown;
  s?: string;
};

export type VisitInviteMessage =
  | { k: 'visitInvite'; phase: 'request'; ref: string; look: object }
  | { k: 'visitInvite'; phase: 'accept'; ref: string; souvenir: string }
  | { k: 'visitInvite'; phase: 'end'; ref: string };

export type PartnerMessage =
  | NoteMessage
  | MoodMessage
  | GiftMessage
  | NudgeMessage
  | ReminderMessage
  | TaskMessage
  | AckMessage
  | NightMessage
  | BeatMessage
  | VisitMessage
  | VisitInviteMessage;

export type PartnerMessageKind = PartnerMessage['k'];
