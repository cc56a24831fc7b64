// The pet window's partner controller: it files what the pair link hands it,
// plays the pending moments on the desk's stage when the stage lets it,
// sends the owner's gestures, gifts, moods, notes, good nights and
// heartbeats with their own scenes, and runs this side of a visit. The
// link, the stage, the jar and the pet's counters are handed in. DOM-free.
import {
  PARTNER_MOODS, STORAGE_KEYS, loadConfig, loadText, pick, pickLook, saveJson, systemRandom, type PairRole, type RandomSource, type StorageLike,
} from '../../shared';
import { expireMood, forgiveMessage, gestureMessage, giftMessage, moodMessage, noteMessage } from '../compose';
import {
  byUrgency, fileMessage, firstManual, isWhisper, markNoteRead, moodCounts, nextMoment, offeredNotes, putNoteAside, readInbox,
  readPartner, readPending, type FilingContext, type PartnerRecord, type PendingMoment,
} from '../filing';
import { SOUVENIRS, isDurable, type Message } from '../kinds';
import type { LinkState } from '../linkStatus';
import type { PairDescriptor } from '../pairLink';
import type { JarCountOptions, PartnerJar, PartnerPort } from '../port';
import type { PartnerReaction, PartnerScene, PartnerStage } from '../stage';
import { isAngerNow, partnerNow, waitingNow } from './readouts';
import {
  NO_VISIT, VISIT_MS, acceptArrived, acceptVisit, askVisit, callHome, endArrived, requestArrived, visitTick, type VisitState,
} from '../visits';

/** What the controller asks of the pair link. */
export interface ControllerLink {
  readonly state: LinkState;
  readonly peer: boolean;
  /** A pair is set and connected. */
  readonly paired: boolean;
  /** The active pair as the link holds it, null without one. */
  pair(): PairDescriptor | null;
  send(message: Message, durable?: boolean): boolean;
  reconnect(): void;
}

export interface ControllerOptions {
  store: StorageLike | null;
  now(): number;
  stage(): PartnerStage | null;
  link: ControllerLink;
  jar: PartnerJar;
  /** The owner paused delivery (the link then holds no pair). */
  paused(): boolean;
  bump?(counter: string): void;
  random?: RandomSource;
}

export interface PartnerController extends PartnerPort {
  /** Files a received message (cleaned); throws when a note could not be kept. */
  receive(message: Message, old: boolean, id: string | undefined, options: { savedInHistory?: boolean }): void;
}

/** The scene the owner's pet plays for each gesture it sent ("thinking" has none). */
const SENT_SCENES: Readonly<Record<string, PartnerScene>> = {
  pat: 's_pat', kiss: 's_kiss', hug: 's_hug', needhug: 's_needhug', loveyou: 's_love', missyou: 's_miss', sorry: 's_sorry',
};
/** A running heartbeat ends by itself this long after its last "on". */
export const BEAT_HOLD_MS = 9000;
/** How long the desk's waiting bubble shows (new gestures meanwhile wait for the owner). */
const WAITING_BUBBLE_MS = 7000;
const DROPPED_SCENES = ['theirweather'];

export function createPartnerController(o: ControllerOptions): PartnerController {
  const { store, link, jar } = o;
  const now = () => o.now();
  const random = o.random ?? systemRandom;
  let visits: VisitState = NO_VISIT;
  /** The partner accepted this side's request: the pet leaves once it can. */
  let leaving = false;
  let lastPlayed = -Infinity;
  let waitingShownAt = -Infinity;
  let waitingShown = 0;
  let beatUntil: number | null = null;
  let moodCheckedAt = -Infinity;

  // Moments of scenes this program no longer plays go when the controller starts.
  const pendingText = loadText(STORAGE_KEYS.pending, store);
  if (pendingText && DROPPED_SCENES.some((s) => pendingText.includes(s))) saveJson(STORAGE_KEYS.pending, readPending(store), store);

  const paired = () => link.paired;
  const savePartner = (p: PartnerRecord) => saveJson(STORAGE_KEYS.partner, p, store);
  const together = (kind: string, extra: JarCountOptions = {}) => jar.jarCount(kind, { source: 'together', ...extra });
  const onStage = <T>(f: (s: PartnerStage) => T): T | undefined => {
    const s = o.stage();
    return s ? f(s) : undefined;
  };
  const react = (r: PartnerReaction) => onStage((s) => s.react(r));
  const say = (text: string, seconds: number) => react({ kind: 'say', text, seconds });

  function showChest(): void {
    const p = readPartner(store);
    const t = now();
    onStage((s) => s.showChest(p.mood && moodCounts(p.mood, t) ? { ...p.mood } : null));
  }

  function visitMessage(m: Message): void {
    const t = now();
    if (m.phase === 'request') {
      if (leaving) return;
      visits = requestArrived(visits, m, t, paired()).state;
    } else if (m.phase === 'accept') {
      const step = acceptArrived(visits, m, t);
      if (step.event === 'leaving') {
        visits = step.state;
        leaving = true;
        together('visit', { first: 'visit' });
      }
    } else if (m.phase === 'end') {
      const step = endArrived(visits, m);
      if (step.event === 'guestLeft') {
        visits = step.state;
        onStage((s) => s.guest.leave());
      }
    }
  }

  function beatMessage(on: boolean): void {
    if (on) {
      const s = o.stage();
      if (!s || s.dnd() || !link.peer) return;
      beatUntil = now() + BEAT_HOLD_MS;
      s.heartbeat(true);
    } else if (beatUntil !== null) {
      beatUntil = null;
      onStage((s) => s.heartbeat(false));
    }
  }

  function receive(message: Message, old: boolean, id: string | undefined, options: { savedInHistory?: boolean }): void {
    let moodChanged = false;
    const ctx: FilingContext = {
      store,
      clock: { now },
      count: (kind, c) => jar.jarCount(kind, { source: c.source, at: c.at, ...(c.id ? { id: c.id } : {}) }),
      bump: (counter) => o.bump?.(counter),
      visitInvite: (m) => visitMessage(m),
      beat: beatMessage,
      moodChanged: ({ wasAngry }) => {
        moodChanged = true;
        onStage((s) => {
          s.stop('chest');
          if (wasAngry) s.endGrump();
        });
      },
      bubbleUp: () => now() - waitingShownAt < WAITING_BUBBLE_MS,
      delivered: () => onStage((s) => s.onDelivery()),
    };
    fileMessage(ctx, message, old, id, options);
    if (moodChanged) showChest();
  }

  /** Plays one moment; false (and it stays waiting) when the stage would not start it. */
  function play(m: PendingMoment, s: PartnerStage): boolean {
    if (m.scene === 'ack') {
      const arg = (m.arg ?? {}) as { what?: unknown; text?: unknown };
      const what = arg.what;
      if (what === 'done' || what === 'forgiven' || what === 'accepted' || what === 'off') {
        s.react({ kind: 'ack', what, text: typeof arg.text === 'string' ? arg.text : '' });
      }
      return true;
    }
    return s.play(m.scene as PartnerScene, m.arg);
  }

  function playMoments(s: PartnerStage, t: number): void {
    const list = readPending(store);
    const manual = list.filter((m) => m.manual).length;
    if (manual === 0) waitingShown = 0;
    const turn = nextMoment(list, t, lastPlayed, s.canPlayGesture());
    if (!turn) return;
    if ('waiting' in turn) {
      if (waitingShown >= turn.waiting) return;
      waitingShown = turn.waiting;
      waitingShownAt = t;
      s.showWaiting(turn.waiting);
      return;
    }
    lastPlayed = t;
    if (play(turn.play, s)) saveJson(STORAGE_KEYS.pending, turn.rest, store);
  }

  function visitsTick(s: PartnerStage | null, t: number): void {
    const away = visits.away;
    const step = visitTick(visits, t, paired());
    visits = step.state;
    if (step.event === 'home') {
      leaving = false;
      s?.home(paired() && away ? away.souvenir : null);
    }
    const inv = visits.invitation;
    if (s && inv && !inv.shown && s.canPlay(false)) {
      visits = { ...visits, invitation: { ...inv, shown: true } };
      s.showVisit(inv.ref);
    }
    if (s && leaving && visits.away && s.canPlay(true, { departing: true })) {
      leaving = false;
      s.play('leave');
    }
  }

  function moodTick(s: PartnerStage | null, t: number): void {
    // Moods count for hours: a look once a second is enough.
    if (t - moodCheckedAt < 1000) return;
    moodCheckedAt = t;
    const gone = expireMood(readPartner(store), t);
    if (!gone) return;
    savePartner(gone.record);
    if (gone.wasAngry) s?.endGrump();
    s?.showChest(null);
  }

  const sendDurable = (m: Message) => paired() && link.send(m, true);

  const port: PartnerController = {
    receive,
    paired,
    paused: () => o.paused(),
    role: (): PairRole | null => (paired() ? link.pair()?.role ?? null : null),
    pairKey: () => pairKeyOf(link.pair()),
    status: () => ({ state: link.state, peer: link.state === 'on' && link.peer }),
    reconnect: () => link.reconnect(),
    partner: () => (link.pair() ? partnerNow(store, now(), visits.invitation?.look ?? null) : null),
    isCurrentAnger: (ref) => isAngerNow(store, ref, now()),

    send: (m) => paired() && link.send(m as unknown as Message, isDurable(m)),
    gesture(key) {
      const m = gestureMessage(key, readPartner(store), now());
      if (!m || !sendDurable(m)) return false;
      if (key !== 'sorry') together(key, key === 'kiss' ? { first: 'kissSent' } : {});
      o.bump?.('sent');
      const scene = SENT_SCENES[key];
      if (scene) onStage((s) => s.play(scene));
      else react({ kind: 'thinking' });
      return true;
    },
    gift(key) {
      const m = giftMessage(key);
      if (!m || !sendDurable(m)) return false;
      together('gift');
      o.bump?.('sent');
      onStage((s) => s.play('s_gift', key));
      return true;
    },
    mood(key) {
      const made = moodMessage(key, readPartner(store), now());
      if (!made || !sendDurable(made.message)) return false;
      savePartner(made.record);
      react({ kind: 'moodSent', mood: key, emoji: PARTNER_MOODS.find((m) => m.key === key)?.emoji ?? '' });
      return true;
    },
    note(text, opts = {}) {
      const m = noteMessage(text, opts.urgent === true);
      if (!m || !sendDurable(m)) return false;
      if (opts.reply) together('reply', { first: 'reply' });
      o.bump?.('sent');
      react({ kind: 'noteSent' });
      return true;
    },
    night() {
      const ok = paired() ? link.send({ k: 'night' }, true) : false;
      if (ok || !paired()) jar.jarCount('night', { source: paired() ? 'together' : 'personal' });
      onStage((s) => s.play('goodnight', 'me'));
      return ok;
    },
    beat(on) {
      if (!port.canBeat() || (on && o.stage()?.dnd() === true)) return false;
      return link.send({ k: 'beat', on }, false);
    },
    canBeat: () => paired() && link.state === 'on' && link.peer,
    forgive(ref) {
      const made = forgiveMessage(ref, readPartner(store));
      if (made.record) {
        savePartner(made.record);
        onStage((s) => s.endGrump());
        showChest();
      }
      return sendDurable(made.message);
    },

    visit() {
      if (!paired() || o.stage()?.away() === true) return false;
      const step = askVisit(visits, now(), link.peer, pickLook(loadConfig(store)));
      if (!step) return false;
      if (step.event === 'noPartner' || !step.send || !link.send(step.send, false)) {
        say('could not start a live visit', 2.5);
        return false;
      }
      visits = step.state;
      say('Visit request sent', 2.5);
      return true;
    },
    acceptVisit(ref) {
      const s = o.stage();
      const inv = visits.invitation;
      if (!s || !paired() || !inv || (ref !== undefined && ref !== inv.ref)) return false;
      if (!s.canPlay(true) || s.guest.present()) return false;
      const step = acceptVisit(visits, now(), link.peer, pick(SOUVENIRS, random));
      if (!step?.send || !link.send(step.send, false)) return false;
      visits = step.state;
      s.guest.arrive(inv.look, VISIT_MS, { side: s.openSide() });
      s.play('host');
      together('visit', { first: 'visit' });
      return true;
    },
    callHome() {
      const step = callHome(visits);
      if (!step) return;
      if (step.send) link.send(step.send, false);
      visits = step.state;
      leaving = false;
      onStage((s) => s.home(null));
    },

    waiting: () => waitingNow(store, now(), !!visits.invitation && visits.invitation.until > now()),
    hasWaiting: () => readPending(store).length > 0 || leaving || (!!visits.invitation && visits.invitation.until > now()),
    playWaiting() {
      const s = o.stage();
      const turn = firstManual(readPending(store));
      if (!s || !turn || !s.canPlay(false)) return false;
      if (!play(turn.play, s)) return false;
      lastPlayed = now();
      saveJson(STORAGE_KEYS.pending, turn.rest, store);
      return true;
    },
    pickUpMessage: () => pickUp((n) => !isWhisper(n)),
    pickUpWhisper: () => pickUp(isWhisper),
    notes: () => offeredNotes(store),
    markRead: (note) => markNoteRead(store, note),
    putAside: (note) => putNoteAside(store, note),
    chest: showChest,
    tick() {
      const t = now();
      const s = o.stage();
      moodTick(s, t);
      if (beatUntil !== null && t >= beatUntil) {
        beatUntil = null;
        s?.heartbeat(false);
      }
      visitsTick(s, t);
      if (s) playMoments(s, t);
    },

    jarCount: (kind, opts) => jar.jarCount(kind, opts),
    jarCounts: (period) => jar.jarCounts(period),
    takeMilestone: () => jar.takeMilestone(),
  };

  /** The first unread note of a kind, put aside or not (the menu picks up either), offered on the desk. */
  function pickUp(which: (n: { tone?: string }) => boolean): boolean {
    const s = o.stage();
    if (!paired() || !s?.offerNote) return false;
    const note = byUrgency(readInbox(store)).find(which);
    return !!note && s.offerNote({ ...note }, { open: true });
  }

  return port;
}

/** Names the active pair without its secret: the same text for the same pair. */
export function pairKeyOf(d: PairDescriptor | null): string | null {
  if (!d) return null;
  return d.cloud ? `cloud:${d.room}` : `legacy:${d.url}|${d.role}`;
}
