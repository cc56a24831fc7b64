// Waiting items: what the pet brings up when it is free, and the waiting
// button that tells the owner something waits while the pet cannot show it.
// The partner's messages and the reminders come from their own features
// through `WaitingSources`; until those exist nothing waits.
import { clamp } from '../../shared';
import type { Behaviour } from '../behaviour/behaviour';
import type { Offers } from './offers';
import { isPartnerOffer, type Speech } from '../speech/speech';

export interface WaitingSources {
  /** Unread partner messages not put aside (the first urgent one, else the first, is next). */
  nextMessage(): unknown | null;
  /** Number of unread messages waiting. */
  messageCount(): number;
  /** Offers the next message (the partner feature's scene). */
  offerMessage(m: unknown): void;
  /** The earliest due reminder, with whether it is the partner's. */
  dueReminder(): { partner: boolean; offer(): void } | null;
  /** The offered reminder or task still exists unchanged. */
  offerStillValid(): boolean;
  /** A partner gesture or visit waits. */
  gestureWaiting(): boolean;
  /** Plays the partner scene that brings back a put-away offer. */
  bringBack(again: Record<string, unknown>): void;
  /** Opens the pet menu (visits and gestures wait there). */
  openMenu(): void;
}

export const NO_SOURCES: WaitingSources = {
  nextMessage: () => null,
  messageCount: () => 0,
  offerMessage() {},
  dueReminder: () => null,
  offerStillValid: () => true,
  gestureWaiting: () => false,
  bringBack() {},
  openMenu() {},
};

export type WaitingKind = 'notes' | 'reminders' | null;

/** Scenes calm enough that something may be brought up over them. */
export const CALM_SCENES: ReadonlySet<string> = new Set(['', 'watch', 'work', 'nest', 'cooldown', 'fidget', 'sit', 'sulk']);

export interface Waiting {
  /** Each frame (the step's "waiting" stage). */
  tick(dt: number): void;
  /** Re-check at the next frame. */
  recheck(): void;
  /** The button's kind as last decided. */
  readonly kind: WaitingKind;
  hasNotice(): boolean;
  usingNotice(): boolean;
  /** The waiting button was clicked. */
  click(): void;
  /** Notice-only mode (a full-screen program in front): the button as "notes" and nothing else. */
  showNotes(): void;
  sources: WaitingSources;
}

export interface WaitingDeps {
  speech: Speech;
  offers: Offers;
  /** Summons the pet by touch (tap on the small pet, Enter, the waiting button). */
  summon: () => void;
  /** The waiting button's DOM; null without one. */
  button: {
    show(kind: 'notes' | 'reminders', left: number, bottom: number): void;
    hide(): void;
    focusReply(): boolean;
  } | null;
  /** Page metrics for placing the button. */
  page: () => { width: number; height: number; ph: number; headLine: number; viewShift: number; viewLift: number };
  /** How far above the page's bottom the bubble on show reaches (px), or null with none. */
  bubbleTop?: () => number | null;
  /** The placement's full-screen side: notice-only mode and opening the notice. */
  notice: { only(): boolean; open(): void };
  openEditor: (page: string) => void;
  /** Horizontal offset of the pet from the window's centre (page px). */
  shift: () => number;
  /** The "+N" badge on an asking bubble. */
  badge: (n: number) => void;
}

/** The pet is free to bring a waiting item up: about, idle or asleep in a calm scene, nothing on show or in hand. */
function freeForItems(b: Behaviour, speech: Speech): boolean {
  const { state: S, placement: P, ui } = b;
  return (
    !S.dnd &&
    !ui.menuOpen &&
    S.away === null &&
    !P.ghost &&
    !P.hidden &&
    !ui.small &&
    !S.tucked &&
    !P.held &&
    !P.falling &&
    !ui.stripOpen &&
    S.offer === null &&
    S.inviting === null &&
    (S.act === 'idle' || S.act === 'sleep') &&
    !S.partnerBubble &&
    !speech.asking &&
    CALM_SCENES.has(b.life.scene)
  );
}

export function createWaiting(b: Behaviour, deps: WaitingDeps): Waiting {
  const { state: S, placement: P, ui } = b;
  let countdown = 0;
  let kind: WaitingKind = null;
  let next: unknown | null = null;
  let due: ReturnType<WaitingSources['dueReminder']> = null;

  const againReady = (): Record<string, unknown> | null => {
    const a = S.again as Record<string, unknown> | null;
    if (!a) return null;
    const at = a['retryAt'];
    return typeof at === 'number' && at > b.clock.now() ? null : a;
  };
  const free = (): boolean => freeForItems(b, deps.speech);

  const w: Waiting = {
    sources: NO_SOURCES,
    get kind() {
      return kind;
    },
    recheck() {
      countdown = 0;
    },
    tick(dt) {
      const src = w.sources;
      const paused = b.partner.paused();
      countdown -= dt;
      if (countdown <= 0) {
        countdown = 2;
        next = paused ? null : src.nextMessage();
        if (S.offer && (S.offer.kind === 'rem' || S.offer.kind === 'task') && !src.offerStillValid()) deps.offers.clear();
        due = src.dueReminder();
      }
      const modeOn = b.ctx.mode() !== '';
      if (free()) {
        const quirk = S.quirk !== null;
        if (next !== null && !paused) {
          src.offerMessage(next);
          next = null;
          S.doze = 0;
        } else if (due && ((due.partner && !paused) || (!due.partner && !modeOn && S.directT <= 0 && !deps.speech.shown && !quirk))) {
          due.offer();
          due = null;
        } else {
          const a = againReady();
          if (a && !paused && !quirk && !deps.speech.shown) {
            S.again = null;
            S.againing = true;
            src.bringBack(a);
          }
        }
      }
      // The badge counts the waiting messages other than the one on show.
      if (deps.speech.asking && !S.dnd && !paused) {
        unreadBadge(src.messageCount() - (S.offer?.['live'] === true ? 1 : 0));
      } else lastBadge = -1;
      kind = decideKind();
      showButton();
    },
    hasNotice() {
      if (S.dnd || b.partner.paused()) return false;
      return (
        isPartnerOffer(S.offer) ||
        (S.partnerBubble && deps.speech.asking) ||
        w.sources.gestureWaiting() ||
        againReady() !== null ||
        next !== null ||
        (due !== null && due.partner)
      );
    },
    usingNotice() {
      return !S.dnd && (ui.menuOpen || deps.speech.inUse());
    },
    showNotes() {
      kind = S.dnd || b.partner.paused() ? null : 'notes';
      showButton();
    },
    click() {
      if (S.dnd || P.hidden) return;
      if (deps.notice.only()) {
        deps.notice.open();
        return;
      }
      if (S.away !== null || P.ghost) {
        deps.openEditor('together');
        return;
      }
      deps.summon();
      deps.button?.hide();
      if (ui.replyOpen && deps.button?.focusReply()) return;
      if (S.partnerBubble && deps.speech.asking && !S.offer) return;
      if (S.offer) return;
      const src = w.sources;
      const m = b.partner.paused() ? null : src.nextMessage();
      if (m !== null) src.offerMessage(m);
      else {
        const r = src.dueReminder();
        if (r) r.offer();
        else if (src.gestureWaiting()) src.openMenu();
      }
    },
  };

  let lastBadge = -1;
  const unreadBadge = (n: number) => {
    if (n === lastBadge) return;
    lastBadge = n;
    deps.badge(Math.max(0, n));
  };

  const decideKind = (): WaitingKind => {
    if (S.dnd || ui.menuOpen || P.held || P.falling) return null;
    const paused = b.partner.paused();
    const tucked = ui.small || S.tucked || S.away !== null;
    const modeOn = b.ctx.mode() !== '';
    const reminder = (S.offer?.kind === 'rem' && (S.offer['partner'] !== true || !paused)) || (due !== null && (due.partner ? !paused : !modeOn));
    if (tucked && reminder) return 'reminders';
    const partnerWaits =
      !paused &&
      (next !== null || w.sources.gestureWaiting() || againReady() !== null || isPartnerOffer(S.offer) || S.partnerBubble);
    if (partnerWaits && (tucked || (S.offer === null && !S.partnerBubble && !free() && !P.ghost))) return 'notes';
    return null;
  };

  let shownKey = '';
  const showButton = () => {
    const btn = deps.button;
    if (!btn) return;
    if (kind === null) {
      if (shownKey !== '') btn.hide();
      shownKey = '';
      return;
    }
    const m = deps.page();
    const left = clamp(m.width / 2 + deps.shift() + m.viewShift - 14, 3, m.width - 31);
    let bottom: number;
    if (deps.notice.only()) bottom = 12;
    else if (S.tucked) bottom = 30;
    else if (S.away !== null) bottom = 55;
    else if (ui.small) bottom = m.viewLift + 72;
    else {
      // Over the head, and above a bubble on show rather than over its words.
      const top = deps.speech.shown ? (deps.bubbleTop?.() ?? null) : null;
      bottom = Math.min(m.height - 34, Math.max(m.ph * m.headLine + 6, top === null ? 0 : top + 4));
    }
    const key = `${kind}|${Math.round(left)}|${Math.round(bottom)}`;
    if (key === shownKey) return;
    shownKey = key;
    btn.show(kind, Math.round(left), Math.round(bottom));
  };

  return w;
}
