// DOM-free. The messages the two pets send each other, by kind (`k`), in the
// shapes the desk and the editor build them. Cleaning what arrives is the
// link's own work; these types say what a sender may put in.
import type { Task } from '../shared';

export type WhisperTone = 'soft' | 'playful' | 'tender';

/** A keepsake note's day and the mark it leaves in the jar. */
export interface Keepsake {
  day: string;
  mark: string;
}

export interface NoteMessage {
  k: 'note';
  /** At most 180 characters; line breaks kept. */
  t: string;
  /** Urgent: shown before other waiting messages (never on a whisper). */
  u?: boolean;
  /** A sealed whisper's tone. */
  tone?: WhisperTone;
  /** A sky note's drawing (tender notes only). */
  trace?: unknown;
  /** A memory for the jar (tender notes only). */
  keepsake?: Keepsake;
}

export interface MoodMessage {
  k: 'mood';
  /** A mood key or "clear". */
  m: string;
  t?: string;
  ref?: string;
}

export interface GiftMessage {
  k: 'gift';
  g: string;
}

export interface NudgeMessage {
  k: 'nudge';
  /** A gesture key. */
  n: string;
  u?: boolean;
  ref?: string;
}

/** A reminder for the partner: the reminder's own members, its text as `t`. */
export interface ReminderMessage {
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
}

/** A shared task: the task's own members beside `k`. */
export type TaskMessage = { k: 'task' } & Task;

export type AckWhat = 'opened' | 'done' | 'snoozed' | 'forgiven' | 'accepted' | 'off';

export interface AckMessage {
  k: 'ack';
  ref: string;
  what: AckWhat;
  about?: 'rem' | 'task' | 'gesture';
  /** A snoozed reminder's new time. */
  at?: number;
}

export interface NightMessage {
  k: 'night';
}

export interface BeatMessage {
  k: 'beat';
  on: boolean;
}

export interface VisitMessage {
  k: 'visit';
  on: boolean;
  look?: unknown;
  s?: string;
}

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
