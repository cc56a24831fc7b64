// DOM-free. What the pet window's desk gives its partner side: the gates that
// say when a partner moment may play, the bubbles that tell the owner
// something waits, the scenes the pet acts out, and the stage a visiting pet
// stands on. The partner controller decides what plays and when; the desk
// decides how it looks. The editor's port has no stage.
import type { InboxNote } from './filing/records';
import type { PartnerMoodNow } from './port';

/** Scenes the controller starts on the desk's scene player. */
export type PartnerScene =
  // the owner's own pet acting out what was sent
  | 's_pat' | 's_needhug' | 's_kiss' | 's_hug' | 's_gift' | 's_sorry' | 's_love' | 's_miss'
  // what arrived from the partner
  | 'r_pat' | 'r_needhug' | 'r_kiss' | 'r_hug' | 'r_gift' | 'r_sorry' | 'r_love' | 'r_think' | 'r_miss'
  // a good night ("me" or "them"), the partner's mood, visits
  | 'goodnight' | 'chest' | 'leave' | 'host';

/** Reactions the pet plays at once, without a scene of their own. */
export type PartnerReaction =
  /** An acknowledgement from the partner: what, and the reminder's or task's text. */
  | { kind: 'ack'; what: 'done' | 'forgiven' | 'accepted' | 'off'; text: string }
  /** "thinking of you" sent: a heart, happy for 1.5 s. */
  | { kind: 'thinking' }
  /** A mood shared: `angry` says "Mood queued"; "clear" chats "okay ♥". */
  | { kind: 'moodSent'; mood: string; emoji: string }
  /** A note sent: the pet nods. */
  | { kind: 'noteSent' }
  /** A line the controller says itself ("Visit request sent", "could not start a live visit"…). */
  | { kind: 'say'; text: string; seconds: number };

/** The visiting partner's pet on this desk (one at a time). */
export interface GuestStage {
  /** The partner's pet arrives with its look and stays `ms`; `preview` is the editor's Mint. */
  arrive(look: unknown, ms: number, o?: { preview?: boolean; side?: -1 | 1 }): void;
  /** Sends the guest away (it walks off, then its rig is disposed). */
  leave(): void;
  /** A guest is on the desk (arriving, staying or leaving). */
  present(): boolean;
}

/** A received note as the desk offers it: an entry of "nibbo.inbox". */
export type PartnerNote = InboxNote;

export interface PartnerStage {
  /** Gate for any partner moment (`big`: one that takes the whole desk; `departing`: the pet leaves for a visit). */
  canPlay(big: boolean, o?: { departing?: boolean }): boolean;
  /** Gate for a gesture: canPlay(false), a calm scene or none, no quirk, walk, bubble or direct interaction. */
  canPlayGesture(): boolean;
  /** Something was filed: re-check waiting items now; unless quiet, wake the pet and the frame loop. */
  onDelivery(): void;
  /** The waiting bubble for `n` gestures put aside for the owner ("Play next"). */
  showWaiting(n: number): void;
  /** The partner's visit request ("Accept visit"). */
  showVisit(ref: string): void;
  /** Starts a partner scene; false when it could not start. */
  play(scene: PartnerScene, arg?: unknown): boolean;
  /** Stops `scene` when it is the one running (a chest scene whose mood was replaced). */
  stop(scene: PartnerScene): void;
  react(r: PartnerReaction): void;
  /**
   * Holds up a received note (the menu's "Messages" and "Whispers", which may
   * pick up a note the owner put aside); `open` opens a message at once (a
   * sealed whisper still waits for its own button). False when it cannot show.
   */
  offerNote?(note: PartnerNote, o?: { open?: boolean }): boolean;
  /** The pet comes home from a visit, with the souvenir it brings or none. */
  home(souvenir: string | null): void;
  /** −1 when the pet has more room on its left, else +1. */
  openSide(): -1 | 1;
  /** A grump bubble is hushed; a "sorry" or "reconcile" offer with a reference is cleared. */
  endGrump(): void;
  /** The partner's mood on the pet's chest screen; null leaves it bare. */
  showChest(mood: PartnerMoodNow | null): void;
  /** The partner's heartbeat while cuddling: on, or fading out over 4 s. */
  heartbeat(on: boolean): void;
  /** The pet is away visiting the partner's desk. */
  away(): boolean;
  /** Do-not-disturb is on. */
  dnd(): boolean;
  guest: GuestStage;
}
