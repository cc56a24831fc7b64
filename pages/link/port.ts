// DOM-free. What the pet window and the editor ask of the partner side. Both
// windows hold one `PartnerPort` made by `createPartnerPort`; the desk's
// menus, scenes, touch and plan and the editor's Together pages reach the
// partner only through it. Every send answers false when it was refused and
// then leaves nothing behind.
import type { PairRole } from '../shared';
import type { LinkStatus } from './linkStatus';
import type { PartnerMessage } from './messages';
import type { PartnerNote } from './stage';

/** The partner's mood while it counts (four hours from `at`). */
export interface PartnerMoodNow {
  /** A mood key. */
  m: string;
  /** The partner's words with it. */
  t: string;
  /** Set on an anger, so that an apology or forgiveness can name it. */
  ref: string | null;
  at: number;
}

/** What this side knows of the partner. */
export interface PartnerProfile {
  /** When the partner's last message arrived (ms), null before any. */
  lastWord: number | null;
  mood: PartnerMoodNow | null;
  /** The partner pet's accent colour, when known. */
  accent: string | null;
  /** The partner pet's look as last sent (a visit's guest wears it), when known. */
  look: unknown | null;
}

/** What waits from the partner: the menu's counts and items. */
export interface PartnerWaiting {
  /** Gestures that wait to be played by hand. */
  gestures: number;
  /** Unread sealed whispers not put aside. */
  whispers: number;
  /** Other unread messages not put aside. */
  messages: number;
  /** A visit request from the partner waits. */
  visitPending: boolean;
  /** The owner's last shared mood was an anger not cleared since. */
  ourAnger: boolean;
}

export const NOTHING_WAITING: Readonly<PartnerWaiting> = Object.freeze({
  gestures: 0, whispers: 0, messages: 0, visitPending: false, ourAnger: false,
});

export type JarSourceName = 'personal' | 'together';

/** A count of 10, 100 or 1000 moments of one kind, or that many days of the jar ("days"). */
export interface JarMilestone {
  kind: string;
  n: number;
}

export interface JarCountOptions {
  /** Shared with the partner or the owner's alone (kinds that can be either). */
  source?: JarSourceName;
  /** When the moment happened (ms); now by default. */
  at?: number;
  /** The message it came with: a moment is counted once per id. */
  id?: string;
  /** The first time of this moment is remembered under this key. */
  first?: string;
}

/** The pair: whether there is one, which side this is, and its link. */
export interface PartnerPair {
  /** A pair is set and connected. */
  paired(): boolean;
  /** The owner paused delivery. */
  paused(): boolean;
  /** This side's role in the pair, null without a pair. */
  role(): PairRole | null;
  /** Names the active pair: the same text for the same pair, null without one. */
  pairKey(): string | null;
  status(): LinkStatus;
  /** Asks the link to connect again now. */
  reconnect(): void;
  /** The partner as last heard of, null without a pair. */
  partner(): PartnerProfile | null;
  /** `ref` names the partner's anger that is on now. */
  isCurrentAnger(ref: unknown): boolean;
}

/** Sending: each answers whether it was accepted for delivery. */
export interface PartnerSending {
  /** A message as built (the plan's acknowledgements and shared tasks, the editor's notes and reminders). */
  send(message: PartnerMessage): boolean;
  gesture(key: string): boolean;
  gift(key: string): boolean;
  /** A mood key or "clear". */
  mood(key: string): boolean;
  note(text: string, options?: { reply?: boolean; urgent?: boolean }): boolean;
  night(): boolean;
  /** The cuddle's heartbeat, on or off. */
  beat(on: boolean): boolean;
  /** A heartbeat may start now: paired, the partner online, delivery not paused. */
  canBeat(): boolean;
  /** Forgives the partner's anger `ref`, or a "sorry" without one. */
  forgive(ref?: string): boolean;
}

/** Visits between the two desks. */
export interface PartnerVisits {
  /** Asks the partner for a visit. */
  visit(): boolean;
  /** Accepts the partner's waiting visit request. */
  acceptVisit(ref?: string): boolean;
  /** Brings the pet home from a visit. */
  callHome(): void;
}

/** What arrived and waits for the pet to play or the owner to pick up. */
export interface PartnerMoments {
  waiting(): PartnerWaiting;
  /** A partner moment waits or plays (the pet stays awake for it). */
  hasWaiting(): boolean;
  /** Plays the next gesture that waits for the owner; false when none could play. */
  playWaiting(): boolean;
  /** Offers the first unread message (not a whisper) and opens it; false when none. */
  pickUpMessage(): boolean;
  /** Offers the first unread sealed whisper; false when none. */
  pickUpWhisper(): boolean;
  /** Unread notes not put aside, in the order the pet offers them (urgent first). */
  notes(): PartnerNote[];
  /** The note was opened or ticked: it leaves the inbox. */
  markRead(note: Pick<PartnerNote, 'id' | 'at' | 't'>): void;
  /** The owner put the note aside: the pet offers it no more, the menu still holds it. */
  putAside(note: Pick<PartnerNote, 'id' | 'at'>): void;
  /** Shows the partner's mood on the pet's chest again (a rebuilt rig starts bare). */
  chest(): void;
  /** The frame's partner stage (seconds since the last). */
  tick(dt: number): void;
}

/** The memory jar both windows count moments in. */
export interface PartnerJar {
  /** Counts one moment of a jar kind. */
  jarCount(kind: string, options?: JarCountOptions): void;
  /** The jar's counts for today or all time; null while no jar is kept. */
  jarCounts(period: 'today' | 'all'): Record<string, number> | null;
  /** Takes the milestone waiting to be celebrated today (marking it celebrated), or null. */
  takeMilestone(): JarMilestone | null;
}

export interface PartnerPort extends PartnerPair, PartnerSending, PartnerVisits, PartnerMoments, PartnerJar {}

/** Messages may be queued now: a pair is set and delivery is not paused. */
export function deliveryOpen(p: Pick<PartnerPair, 'paired' | 'paused'>): boolean {
  return p.paired() && !p.paused();
}
