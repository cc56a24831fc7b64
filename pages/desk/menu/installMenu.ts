// The pet menu on the page: opening it (right-click, Down on the pet),
// growing the window for it inside the host, the actions its items run, the
// play strip over the pet, the whisper and the games. Items that need the
// partner link act through `MenuPartner`, whose members stay empty until
// that feature fills them.
import { ACTIVITIES, isPartnerGesture, isPartnerGift, isPartnerMood, saveJson, STORAGE_KEYS, type PetConfig, type StorageLike } from '../../shared';
import { handleAsk } from './remoteAsk';
import { putOnDragon } from './costume';
import { newStripTimer, stripAllowed, stripChanged, stripTick } from './playStrip';
import { createStripView } from './playStripView';
import { openWhisper, WHISPER_DIGEST } from './whisper';
import type { Behaviour } from '../behaviour';
import type { Interaction } from '../deskInteraction';
import type { PetPlacement, Zone } from '../placement/petPlacement';
import { after, setMood } from '../petState';
import { playGame } from './games';
import { buildModel, GAMES, type MenuAction, type MenuModel, type SendKind } from './menuModel';
import { createMenuView, type MenuView } from './menuView';

/** What the menu needs of the partner link; each member is filled by the partner feature. */
export interface MenuPartner {
  note: ((text: string) => boolean) | null;
  reconnect: (() => void) | null;
  /** Asks the partner for a visit, leaving from the pet's x; false when it could not be asked. */
  visit: ((fromX: number) => boolean) | null;
  acceptVisit: (() => boolean) | null;
  callHome: (() => void) | null;
  playWaiting: (() => boolean) | null;
  pickUpMessage: (() => void) | null;
  pickUpWhisper: (() => void) | null;
  /** Good night (the daily rhythm's). */
  night: (() => void) | null;
  /** Sends a gesture, gift or mood (the menu's buttons and the editor's requests); false when refused. */
  send: ((kind: SendKind, name: string) => boolean) | null;
  /** Gift, gesture and mood counts for the model. */
  waiting: () => { gestures: number; whispers: number; messages: number; visitPending: boolean; ourAnger: boolean };
  link: () => { state: MenuModel['state']; peer: boolean; text: string };
}

export interface MenuInstallDeps {
  doc: Document;
  b: Behaviour;
  interaction: Interaction;
  placement: PetPlacement;
  cfg: () => PetConfig;
  saveState: () => void;
  store: StorageLike | null;
  senses: { startFocus(): void; stopFocus(): void; toggleDnd(): void; toggleQuiet(): void };
  goHome: () => void;
  wake: () => void;
  /** The pet's head in page px and half the canvas width. */
  anchor: () => { x: number; headY: number; half: number };
  /** Inside the host the window grows for the menu. */
  inHost: boolean;
  /** The pet's scale while the menu stands above it. */
  zoom: (z: number) => void;
  /** Brings the pet out of its corner for that many seconds (the desk layout's summon). */
  summon: (seconds: number) => void;
  /** The play strip's anchor: the pet's centre x (page px) and the strip's bottom (px above the page's bottom). */
  stripAnchor: () => { x: number; bottom: number };
  /** The cursor in page px, or null when it is not known. */
  cursorPage: () => { x: number; y: number } | null;
  /** The pet's canvas, focused again when the strip closes from the keyboard. */
  focusPet: () => void;
}

export interface DeskMenu {
  view: MenuView;
  partner: MenuPartner;
  open(): void;
  play(game: string): boolean;
  /** A "nibbo.ask" request from the editor (the stored text). */
  ask(raw: string | null): void;
}

export function installMenu(d: MenuInstallDeps): DeskMenu | null {
  const root = d.doc.getElementById('menu');
  if (!root) return null;
  const { b, interaction: I, placement: P } = d;
  const { state: S, ui } = b;
  const partner: MenuPartner = {
    note: null, reconnect: null, visit: null, acceptVisit: null, callHome: null, playWaiting: null,
    pickUpMessage: null, pickUpWhisper: null, night: null, send: null,
    waiting: () => ({ gestures: 0, whispers: 0, messages: 0, visitPending: false, ourAnger: false }),
    link: () => ({ state: 'offline', peer: false, text: 'Not connected' }),
  };
  // The desk layout brings the pet out of its corner; a sleeping pet wakes for it.
  const summon = (seconds: number) => {
    d.summon(seconds);
    if (S.act === 'sleep') b.setAct('idle');
  };
  const say = (text: string, seconds: number) => I.speech.say(text, seconds, { force: true });

  const play = (game: string) =>
    playGame(b, game, {
      summon,
      putAwayOffer: () => I.offers.putAway(),
      hush: () => I.speech.hush(),
      closeStrip: () => I.menu.closeStrip?.(),
      say,
      wake: d.wake,
      later: (s, fn) => after(S, s, fn),
    });
  const dragon = () =>
    putOnDragon(b, {
      parked: () => P.hidden,
      say: (text, seconds) => I.speech.say(text, seconds, { force: true, dragonLine: true }),
      wake: d.wake,
    });
  const whisper = () =>
    openWhisper(b, { speech: I.speech, putAwayOffer: () => I.offers.putAway(), dragon, digest: WHISPER_DIGEST, wake: d.wake });
  const send = (kind: SendKind, key: string) => partner.send?.(kind, key) ?? false;

  const editor = (route: string | null) => P.openEditor(route);

  // The next message or whisper on the desk; where the pet cannot hold it up, the editor's Together page.
  const pickUp = (offerNext: (() => void) | null) => {
    if (!offerNext || !b.ctx.paired() || S.away !== null || P.hidden || S.dnd) return editor('together');
    summon(25);
    I.offers.putAway();
    offerNext();
  };

  const actions: Record<MenuAction, () => void> = {
    gifts() {},
    myDesk() {},
    addTask() {},
    remind() {},
    games() {},
    home: () => partner.callHome?.(),
    acceptVisit() {
      if (partner.acceptVisit?.() === true) summon(22);
      else say('Couldn’t start the visit. Try again when you’re both free.', 3);
    },
    visit: () => void partner.visit?.(P.where().x),
    ourJar: () => editor('our-jar'),
    together: () => editor('together'),
    whisper: () => void whisper(),
    startFocus: () => d.senses.startFocus(),
    stopFocus: () => d.senses.stopFocus(),
    quiet: () => d.senses.toggleQuiet(),
    dnd: () => d.senses.toggleDnd(),
    corner() {
      d.goHome();
      S.walk = 0;
    },
    jar() {
      const sorry = S.offer?.kind === 'sorry' || S.offer?.kind === 'reconcile';
      if (S.away !== null || S.call || sorry) return;
      if (S.act === 'sleep') b.setAct('idle');
      if (S.act !== 'idle') return;
      summon(15);
      I.offers.putAway();
      S.walk = 0;
      S.quirk = null;
      // Today's counts: the jar scene with no argument.
      b.life.start('jar');
    },
    night: () => partner.night?.(),
    mute() {
      b.stored['chirpsMuted'] = b.stored['chirpsMuted'] !== true;
      d.saveState();
    },
    tasks() {
      summon(25);
      const n = I.plan.openTasks().length;
      b.ctx.show('text', 3, `${n} left`);
      if (n > 0) {
        setTimeout(() => {
          if (S.offer || S.call || S.away !== null || S.tucked || ui.small || ui.menuOpen) return;
          I.planOffers.offerFirstTask();
          d.wake();
        }, 1200);
      }
    },
    customize: () => editor(null),
    playWaiting() {
      summon(15);
      if (S.waitingBubble) I.speech.hush();
      if (partner.playWaiting?.() !== true) say('Your gestures can wait until Nibbo is free', 3);
    },
    pickUpMessage: () => pickUp(partner.pickUpMessage),
    pickUpWhisper: () => pickUp(partner.pickUpWhisper),
  };

  const view = createMenuView(root, {
    anchor: d.anchor,
    action: (a) => {
      actions[a]();
      d.wake();
    },
    play: (g) => void play(g),
    saved(message) {
      if (!S.offer && !S.call) {
        I.speech.say(message, 2.6, { force: true, literal: true });
        setMood(S, 'happy', 1.8);
      }
      I.waiting.recheck();
      S.directT = 2;
      d.wake();
    },
    note(text) {
      if (partner.note?.(text) !== true) return false;
      if (!S.offer && !S.partnerBubble) I.speech.say('Message queued', 1.2, { force: true, partner: true });
      return true;
    },
    send,
    reconnect: () => partner.reconnect?.(),
    editor,
    closed() {
      ui.menuOpen = false;
      I.waiting.recheck();
      if (d.inHost) void P.menuSpace(0).then(d.wake);
      d.wake();
    },
    zoom: d.zoom,
    plan: I.plan,
    now: () => b.clock.now(),
  });

  const model = (): MenuModel => {
    const cfg = d.cfg();
    const w = partner.waiting();
    const link = partner.link();
    const f = S.focus;
    return buildModel({
      name: cfg.name, dnd: S.dnd, paired: b.ctx.paired(), state: link.state, peer: link.peer, giver: cfg.giver,
      away: S.away !== null, ourAnger: w.ourAnger, focusMin: cfg.care.focusMin, tasks: I.plan.openTasks().length,
      quiet: b.ctx.mode() === 'quiet', muted: b.stored['chirpsMuted'] === true, visitPending: w.visitPending,
      call: S.call, sulking: S.sulk > 0, offerOn: S.offer !== null,
      session: f ? { phase: f.phase, leftMs: Math.max(0, f.until - b.clock.now()) } : null,
      gestures: w.gestures, whispers: w.whispers, messages: w.messages,
    });
  };

  const open = () => {
    if (view.open) return view.close();
    if (P.held || S.act === 'held' || S.act === 'fall') return;
    I.menu.closeStrip?.();
    summon(0.6);
    S.touchAt = b.clock.now();
    if (!S.offer && !I.speech.asking) I.speech.hush();
    S.walk = 0;
    const w = P.where();
    const side = w.x < (w.lo + w.hi) / 2 ? 1 : -1;
    ui.menuOpen = true;
    const m = model();
    const status = partner.link();
    view.updateStatus(status.state, status.peer, status.text);
    if (d.inHost) {
      root.classList.add('sizing');
      view.show(m);
      void P.menuSpace(side).then(() => {
        view.position();
        root.classList.remove('sizing');
        view.settle();
        d.wake();
      });
    } else view.show(m);
    d.wake();
  };

  // The play strip over the pet while the cursor rests on it.
  const stripRoot = d.doc.getElementById('shortcuts');
  const strip = stripRoot
    ? createStripView(stripRoot, {
        anchor: d.stripAnchor,
        play: (g) => void play(g),
        focusPet: d.focusPet,
        closed: () => closeStrip(),
      })
    : null;
  const timer = newStripTimer();
  const closeStrip = () => {
    strip?.hide();
    stripChanged(timer, false);
    ui.stripOpen = false;
  };
  if (strip) {
    b.hooks.playStrip = (_b, dt) => {
      const waitingShown = d.doc.getElementById('waiting')?.hidden === false;
      const allowed = stripAllowed(b, {
        shortcuts: d.cfg().desk.shortcuts, menuOpen: ui.menuOpen, asking: I.speech.asking, small: ui.small, waitingShown,
      });
      const c = timer.open ? d.cursorPage() : null;
      const keep = strip.focusInside() || (c !== null && strip.near(c.x, c.y));
      const change = stripTick(timer, { allowed, over: P.over, keep }, dt);
      if (change === 'open') {
        strip.show();
        stripChanged(timer, true);
        ui.stripOpen = true;
        d.wake();
      } else if (change === 'close') closeStrip();
      else if (timer.open) strip.position();
    };
  }

  I.menu.open = open;
  I.menu.closeStrip = closeStrip;
  I.menu.close = () => view.close();
  I.menu.play = (n) => {
    const g = GAMES[n - 1];
    if (g) play(g.name);
  };
  // Right-click anywhere opens the menu, never the browser's own.
  d.doc.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    open();
  });
  // While the menu is open only it keeps the cursor; the open strip keeps it besides the page's own controls.
  const zones = P.zones;
  P.zones = () => {
    if (!view.open) {
      const own = zones ? zones() : [];
      const z = strip?.zone();
      return z ? [...own, z] : own;
    }
    const r = root.getBoundingClientRect();
    const z: Zone = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    return [z];
  };
  const ask = (raw: string | null) =>
    handleAsk(raw, b.clock.now(), {
      away: () => S.away !== null,
      paired: () => b.ctx.paired(),
      wake: () => {
        if (S.act === 'sleep') b.setAct('idle');
        d.wake();
      },
      scene(name) {
        if (!(ACTIVITIES as readonly string[]).includes(name)) return false;
        summon(30);
        I.offers.putAway();
        return b.life.start(name);
      },
      knownGesture: isPartnerGesture,
      knownGift: isPartnerGift,
      knownMood: isPartnerMood,
      send,
      requestVisit: () => partner.visit?.(P.where().x) ?? false,
      callHome: () => partner.callHome?.(),
      night: () => {
        if (!partner.night) return false;
        partner.night();
        return true;
      },
    }, (answer) => saveJson(STORAGE_KEYS.askStatus, answer, d.store));
  return { view, partner, open, play, ask };
}
