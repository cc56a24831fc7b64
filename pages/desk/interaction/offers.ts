// The offer: the one thing the pet holds up until the owner takes it, puts
// it off or brushes it away; and the bubble's ✓ and ✕ buttons around it.
// What each kind shows and does when opened belongs to the feature that
// makes it; a kind registers its handlers in `kinds` (reminders and tasks:
// tasks/planOffers.ts).
import type { Behaviour } from '../behaviour/behaviour';
import { isPartnerOffer, type SayOptions, type Speech } from '../speech/speech';
import { hop, setMood, type PetState } from '../pet/state';

export type Offer = NonNullable<PetState['offer']> & { t: number; again: boolean };

/** What a kind of offer shows and does; every member is optional. */
export interface OfferKind {
  /** Shows the offer's bubble (the page has already hopped and chirped). */
  show?(o: Offer): void;
  /** A poke on the pet or the offer's own button. Return false when a poke does not open it. */
  open?(o: Offer): boolean | void;
  /** Brushed off with ✕ (after the offer was dropped). */
  brushed?(o: Offer): void;
  /** Put away because something more important needs the pet. */
  putAway?(o: Offer): void;
  /** Seconds after which it times out (not counting time in use), and what then happens. */
  timeout?: { after: number; run(o: Offer): void };
}

/** What a partner's message offer asks of the partner feature (filled once it is installed). */
export interface PartnerNoteSeams {
  /** Marks a live message read in the inbox; false when that failed. */
  markRead: ((o: Offer) => boolean) | null;
  /** Puts a live message aside for later. */
  putAside: ((o: Offer) => void) | null;
  /** A sky note is on show. */
  skyNote: (() => boolean) | null;
}

export interface Offers {
  readonly kinds: Record<string, OfferKind>;
  readonly partnerNotes: PartnerNoteSeams;
  offer(kind: string, data?: Record<string, unknown>): void;
  /** A poke while the offer is on, or its button. */
  open(): void;
  clear(): void;
  /** Puts back on a new rig what the offer shows: the letter, the gift, the apology's flower. */
  restore(): void;
  putAway(): void;
  brushOff(): void;
  /** The ✓ button. */
  markRead(): void;
  /** The ✕ button. */
  nope(): void;
  /** Offer time-outs (the step's "offers" stage). */
  tick(dt: number): void;
  /** Petting makes up over a "sorry" or "reconcile" offer: it ends, and the partner hears of an apology or a named anger. */
  forgive(): void;
}

export interface OfferDeps {
  speech: Speech;
  /** The partner's name as the owner wrote it. */
  giver: () => string;
  /** Saves the stored state record. */
  saveState: () => void;
  /** Minutes of quiet mode after a brush-off (care.quietMin). */
  quietMin: () => number;
  /** Makes the pet cross (the touch feature installs it); returns whether it happened. */
  cross: (seconds?: number) => boolean;
  /** Re-checks waiting items at once and wakes the frame loop. */
  recheck: () => void;
  /** Closes the pet menu. */
  closeMenu?: () => void;
  /** The owner is working (a gift letter ignored then does not make the pet cross). */
  working?: () => boolean;
}

const HOUR_MS = 3_600_000;
/** A held mood: kept until the offer ends. */
const HELD = 1e9;
/** What an apology holds out. */
const SORRY_FLOWER = '🌸';

/** The emoji a gift offer holds up. */
const giftEmoji = (o: Offer): string => (typeof o['emoji'] === 'string' ? o['emoji'] : '🎁');

/** The offer kinds every pet knows: notes, gifts, apologies, making up and the check-in's time-out. */
function offerKinds(b: Behaviour, deps: OfferDeps, offers: () => Offers): Record<string, OfferKind> {
  const { state: S, ctx } = b;
  const speech = deps.speech;
  const rig = () => ctx.pet();
  const asking = (text: string, o: SayOptions = {}) => speech.say(text, 1e9, { force: true, asking: true, ...o });
  return {
    note: {
      show(o) {
        if (o['live'] !== true) ctx.emit('heart');
        asking('a note for you, {owner}! tap me', { kind: 'note', head: '✉ a little note' });
      },
      open(o) {
        // A note that is no gift letter (the daily rhythm opens those): someone else's words, shown as typed.
        const text = typeof o['text'] === 'string' ? o['text'] : '';
        offers().clear();
        if (text) speech.say(text, Math.max(6, 1.4 + 0.075 * text.length), { force: true, kind: 'note', literal: true, head: '✉ a little note' });
      },
      timeout: {
        after: 240,
        run() {
          offers().putAway();
          if (!(deps.working?.() ?? false)) deps.cross(60);
        },
      },
    },
    gift: {
      show(o) {
        const emoji = giftEmoji(o);
        rig()?.hold?.(emoji);
        ctx.emit('heart');
        asking('{giver} sent you ' + emoji + '! tap me');
      },
      timeout: { after: 240, run: () => offers().putAway() },
    },
    sorry: {
      show() {
        setMood(S, 'sad', HELD);
        asking('{giver} says sorry… 🙏\npet me if it is okay');
      },
      open: () => false,
    },
    reconcile: {
      show() {
        setMood(S, 'sad', HELD);
        asking('{giver} loves you ♥\npet me if it is okay');
      },
      open: () => false,
    },
    checkin: {
      open: () => false,
      timeout: { after: 90, run: () => offers().clear() },
    },
  };
}

export function createOffers(b: Behaviour, deps: OfferDeps): Offers {
  const { state: S, ctx, ui } = b;
  const speech = deps.speech;
  const rig = () => b.ctx.pet();

  const kinds = offerKinds(b, deps, () => offers);
  const partnerNotes: PartnerNoteSeams = { markRead: null, putAside: null, skyNote: null };

  const clear = (): void => {
    S.offer = null;
    const r = rig();
    r?.show?.('letter', false);
    r?.hold?.(null);
    speech.hush();
    if (S.moodT > 100000) setMood(S, 'neutral', 0);
  };

  const offers: Offers = {
    kinds,
    partnerNotes,
    offer(kind, data = {}) {
      const o: Offer = { ...data, kind, t: 0, again: S.againing === true };
      S.againing = false;
      S.offer = o;
      if (S.act === 'sleep') b.setAct('idle');
      b.life.stop();
      if (!ctx.sealedWhisper()) {
        hop(S, 3.6);
        setMood(S, 'happy', 3);
        ctx.sfx('note');
      }
      if (kind === 'note') rig()?.show?.('letter', true);
      kinds[kind]?.show?.(o);
    },
    open() {
      const o = S.offer as Offer | null;
      if (!o) return;
      const k = kinds[o.kind];
      if (k?.open) k.open(o);
      else clear();
    },
    clear,
    restore() {
      const o = S.offer as Offer | null;
      const r = rig();
      if (!o || !r) return;
      if (o.kind === 'note' || o.kind === 'task') r.show?.('letter', true);
      else if (o.kind === 'gift') r.hold?.(giftEmoji(o));
      else if (o.kind === 'sorry') r.hold?.(SORRY_FLOWER);
    },
    putAway() {
      const o = S.offer as Offer | null;
      if (o) {
        if ((o.kind === 'gift' || o.kind === 'sorry' || o.kind === 'reconcile') && !o.again) S.again = { ...o };
        kinds[o.kind]?.putAway?.(o);
      }
      clear();
    },
    brushOff() {
      deps.closeMenu?.();
      speech.hush();
      const o = S.offer as Offer | null;
      if (o) {
        S.offer = null;
        clear();
        if (o.kind === 'gift' || o.kind === 'sorry' || o.kind === 'reconcile') {
          S.again = o.again ? null : { ...o, retryAt: b.clock.now() + deps.quietMin() * 60_000 };
        }
        kinds[o.kind]?.brushed?.(o);
      }
      deps.saveState();
      b.life.stop();
      b.life.ignored(0.25);
      b.mem.bump('ignores');
      S.inviting = null;
      S.quietUntil = b.clock.now() + deps.quietMin() * 60_000;
      if (S.act === 'sleep') b.setAct('idle');
      const now = b.clock.now();
      S.brushedAt = S.brushedAt.filter((t) => now - t < HOUR_MS).slice(-2);
      S.brushedAt.push(now);
      if (S.brushedAt.length >= 3) {
        deps.cross();
        S.brushedAt = [];
      } else if (S.act === 'idle') {
        b.life.start('brushed');
      }
    },
    markRead() {
      const o = S.offer as Offer | null;
      if (o && o['live'] === true) {
        if (partnerNotes.markRead?.(o) !== true) return;
        clear();
      } else {
        speech.hush();
      }
      deps.recheck();
    },
    nope() {
      const o = S.offer as Offer | null;
      if (o && o['live'] === true) {
        partnerNotes.putAside?.(o);
        return;
      }
      if ((partnerNotes.skyNote?.() ?? false) || S.grumpBubble || S.waitingBubble || (S.partnerBubble && !o)) {
        speech.hush();
        return;
      }
      offers.brushOff();
    },
    tick(dt) {
      const o = S.offer as Offer | null;
      if (!o) return;
      if (ui.small || S.tucked || speech.inUse()) return;
      o.t += dt;
      if (o['live'] === true) {
        if (o.t > 240) partnerNotes.putAside?.(o);
        return;
      }
      const k = kinds[o.kind];
      if (k?.timeout && o.t > k.timeout.after) k.timeout.run(o);
    },
    forgive() {
      const o = S.offer;
      offers.clear();
      const ref = typeof o?.['ref'] === 'string' ? o['ref'] : undefined;
      if (ref !== undefined || o?.kind === 'sorry') b.partner.forgive(ref);
    },
  };
  ctx.offer = (kind, data) => offers.offer(kind, data);
  return offers;
}

export { isPartnerOffer };
