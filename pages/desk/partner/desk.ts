// The partner on the pet's desk: what the partner's moments need of the page
// (its bubble, offers, waiting items and menu), the offers that come from the
// partner (gifts, apologies, making up, messages and sealed whispers) and how
// the pet picks up what waits. The partner side reaches all of it through the
// desk's stage (stage.ts).
import type { PlaceholderNames } from '../../shared';
import type { PartnerNote } from '../../link';
import type { Behaviour } from '../behaviour/behaviour';
import type { Offer, Offers } from '../interaction/offers';
import type { Waiting } from '../interaction/waiting';
import { setMood } from '../pet/state';
import { isPartnerOffer, type Speech } from '../speech/speech';
import { isSealedWhisper, noteHead, noteOffer, offerNote, openedSeconds, whisperEnvelope, WHISPER_TONES } from './notes';

export interface PartnerDeskDeps {
  speech: Speech;
  offers: Offers;
  waiting: Waiting;
  names: () => PlaceholderNames;
  wake: () => void;
  /** The page is on show (not a hidden tab or a minimised window). */
  visible: () => boolean;
  /** Brings the pet out of its corner for that many seconds. */
  summon: (seconds: number) => void;
  openEditor: (route: string | null) => void;
  openMenu: () => void;
  /** Plays a note's drawing on the desk; false when it cannot play now. */
  playSky?: (trace: string, note: PartnerNote) => boolean;
  /** A sky note is on show. */
  skyShowing?: () => boolean;
  /** Takes a sky note off the desk. */
  endSky?: () => void;
}

export interface PartnerDesk extends PartnerDeskDeps {
  /** Offers a received note; `open` opens it at once (the menu's pick-up). */
  offerNote(note: PartnerNote, open?: boolean): boolean;
  /** Pausing delivery or another pair: what shows from the partner goes away. */
  putAwayPartner(): void;
}

const desks = new WeakMap<Behaviour, PartnerDesk>();

/** The partner's desk of this behaviour, once the page installed it. */
export function partnerDesk(b: Behaviour): PartnerDesk | null {
  return desks.get(b) ?? null;
}

/** Seconds from now to the next local midnight. */
export function secondsToMidnight(now: number): number {
  const d = new Date(now);
  d.setHours(24, 0, 0, 0);
  return (d.getTime() - now) / 1000;
}

/** What the pet says on accepting each gift. */
const GIFT_THANKS: Readonly<Record<string, string>> = {
  flower: 'a flower for my ear ♥',
  chocolate: 'yum! 🍫 thank you {giver}',
  coffee: 'ahh ☕ thank you {giver}',
  cake: 'cake!! 🍰 ♥',
};

export function installPartnerDesk(b: Behaviour, d: PartnerDeskDeps): PartnerDesk {
  const { state: S, partner, ctx } = b;
  const { speech, offers, waiting } = d;
  const later = (seconds: number, fn: () => void) => S.timers.push({ t: seconds, fn });
  const emotes = (symbol: string, n: number, gap: number) => {
    for (let i = 0; i < n; i++) later(i * gap, () => ctx.emit(symbol));
  };
  const untilMidnight = () => secondsToMidnight(b.clock.now());

  // —— Gifts: a poke takes it ——
  const acceptGift = (o: Offer) => {
    const id = typeof o['gift'] === 'string' ? o['gift'] : '';
    offers.clear();
    b.mem.gift(id);
    b.mem.bump('gifts');
    partner.send({ k: 'ack', ref: 'gift', what: 'accepted', about: 'rem' });
    setMood(S, 'love', 4);
    b.quirk('shy');
    ctx.sfx('happy');
    emotes(id === 'flower' ? 'flower' : 'heart', 4, 0.45);
    if (id === 'flower') S.flowerT = Math.max(S.flowerT, untilMidnight());
    const thanks = GIFT_THANKS[id];
    if (thanks) speech.say(thanks, 3, { force: true, partner: true });
    d.wake();
  };
  offers.kinds['gift'] = { ...offers.kinds['gift'], open: acceptGift };

  // —— Apologies: petting makes up ——
  const forgive = offers.forgive.bind(offers);
  offers.forgive = () => {
    const kind = S.offer?.kind;
    forgive();
    if (kind !== 'sorry' && kind !== 'reconcile') return;
    setMood(S, 'love', 5);
    ctx.sfx('happy');
    S.flowerT = Math.max(S.flowerT, untilMidnight());
    S.want.ears = 0;
    speech.say('okay ♥ all forgiven', 3, { force: true, partner: true });
    b.quirk('twirl');
    emotes('heart', 4, 0.4);
    d.wake();
  };

  // —— Messages and sealed whispers ——
  const pairAtOffer = new WeakMap<Offer, string | null>();
  const openNote = (o: Offer) => {
    if (S.offer !== o) return;
    const note = offerNote(o);
    offers.clear();
    partner.jarCount('note', { source: 'together', ...(note.id !== undefined ? { id: note.id } : {}) });
    const sky = note.trace !== undefined && note.trace !== '' && (d.playSky?.(note.trace, note) ?? false);
    if (!sky) {
      const pair = pairAtOffer.get(o) ?? partner.pairKey();
      const buttons: [string, () => void, string?][] = [];
      if (partner.paired()) {
        buttons.push(['Reply', () => speech.openReply((text) => partner.pairKey() === pair && partner.note(text, { reply: true })), 'reply-button']);
        if (note.keepsake) buttons.push(['Our jar', () => d.openEditor('our-jar')]);
      }
      speech.say(note.t, openedSeconds(note.t), {
        force: true,
        kind: 'live',
        literal: true,
        head: noteHead(b.clock.now(), note.at),
        buttons,
      });
    }
    b.life.touched(0.4);
    partner.markRead(note);
    waiting.recheck();
    d.wake();
  };
  const asideNote = (o: Offer) => {
    partner.putAside(offerNote(o));
    if (S.offer === o) offers.clear();
    waiting.recheck();
  };
  const letter = offers.kinds['note'] ?? {};
  offers.kinds['note'] = {
    ...letter,
    show(o) {
      if (o['live'] !== true) return letter.show?.(o);
      pairAtOffer.set(o, partner.pairKey());
      const open = () => openNote(o);
      if (isSealedWhisper(o)) {
        const tone = WHISPER_TONES[o['tone'] as string]!;
        const length = b.quirk(tone.quirk);
        setMood(S, tone.mood, length > 0 ? length : 2);
        const env = whisperEnvelope(o);
        speech.say(env.text, 1e9, { force: true, asking: true, kind: 'note', buttons: [[env.button, open]] });
        return;
      }
      speech.say('A message for you', 1e9, {
        force: true,
        asking: true,
        kind: 'live',
        head: noteHead(b.clock.now(), typeof o['at'] === 'number' ? o['at'] : b.clock.now()),
        buttons: [['Open message', open]],
      });
    },
    open(o) {
      if (o['live'] !== true) return letter.open?.(o);
      // A sealed whisper opens only by its own button.
      if (isSealedWhisper(o)) return false;
      openNote(o);
      return true;
    },
  };
  const seams = offers.partnerNotes;
  seams.putAside = asideNote;
  seams.markRead = (o) => {
    partner.markRead(offerNote(o));
    return true;
  };
  seams.skyNote = () => d.skyShowing?.() ?? false;
  ctx.sealedWhisper = () => isSealedWhisper(S.offer);

  // —— Waiting items from the partner ——
  const notesOn = () => partner.paired() && !partner.paused();
  waiting.sources = {
    ...waiting.sources,
    nextMessage: () => (notesOn() ? (partner.notes()[0] ?? null) : null),
    offerMessage: (m) => void desk.offerNote(m as PartnerNote),
    bringBack(again) {
      const kind = again['kind'];
      // The pet fetches it again itself: a sleeping pet wakes for it, as for any offer.
      if (S.act === 'sleep') b.setAct('idle');
      if (kind === 'gift') b.life.start('r_gift', again['gift']);
      else if (kind === 'sorry') b.life.start('r_sorry', again['ref']);
      else if (kind === 'reconcile') b.life.start('r_love', again['ref']);
    },
    openMenu: d.openMenu,
  };

  const desk: PartnerDesk = {
    ...d,
    offerNote(note, open = false) {
      if (!partner.paired()) return false;
      offers.offer('note', { ...noteOffer(note) });
      const o = S.offer as Offer | null;
      if (open && o) {
        if (isSealedWhisper(o)) return true;
        openNote(o);
      }
      d.wake();
      return true;
    },
    putAwayPartner() {
      if (isPartnerOffer(S.offer)) offers.putAway();
      if (d.skyShowing?.()) d.endSky?.();
      if (S.waitingBubble || S.partnerBubble || speech.kind === 'live') speech.hush();
      waiting.recheck();
      d.wake();
    },
  };
  desks.set(b, desk);
  return desk;
}
