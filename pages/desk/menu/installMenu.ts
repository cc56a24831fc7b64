// The pet menu on the page: opening it (right-click, Down on the pet),
// growing the window for it inside the host, the actions its items run, the
// play strip over the pet, the whisper and the games. Items for the partner
// go to the partner side (`b.partner`).
import { linkStatusText } from '../../link';
import type { PetConfig, StorageLike } from '../../shared';
import { putOnDragon } from '../behaviour/costume';
import { menuActions } from './actions';
import { askHandler } from './ask';
import { installStrip } from './installStrip';
import { openWhisper, WHISPER_DIGEST } from './whisper';
import type { Behaviour } from '../behaviour/behaviour';
import type { Interaction } from '../interaction/installInteraction';
import type { PetPlacement, Zone } from '../placement/petPlacement';
import { after, setMood } from '../pet/state';
import { playGame } from './games';
import { buildModel, GAMES, type MenuModel, type SendKind } from './model';
import { createMenuView, type MenuView } from './view';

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
  /** The daily rhythm's good night; true when the partner was told. */
  goodNight: () => boolean;
}

export interface DeskMenu {
  view: MenuView;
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
  const { partner } = b;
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
  const send = (kind: SendKind, key: string) =>
    kind === 'gesture' ? partner.gesture(key) : kind === 'gift' ? partner.gift(key) : partner.mood(key);
  const status = () => {
    const s = partner.status();
    return { ...s, text: linkStatusText(s, partner.paused()) };
  };
  let shownStatus = '';
  const showStatus = () => {
    const s = status();
    const key = `${s.state}|${s.peer}|${s.text}`;
    if (key === shownStatus) return;
    shownStatus = key;
    view.updateStatus(s.state, s.peer, s.text);
  };

  const editor = (route: string | null) => P.openEditor(route);
  const actions = menuActions(d, summon, say, whisper);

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
      if (!partner.note(text)) return false;
      if (!S.offer && !S.partnerBubble) I.speech.say('Message queued', 1.2, { force: true, partner: true });
      return true;
    },
    send,
    reconnect: () => partner.reconnect(),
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
    const link = partner.status();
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
    shownStatus = '';
    showStatus();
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
  const strip = installStrip(d, play);
  const closeStrip = strip.close;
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
      const z = strip.zone();
      return z ? [...own, z] : own;
    }
    const r = root.getBoundingClientRect();
    const z: Zone = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    return [z];
  };
  // The presence button follows the link while the menu is open.
  const waitingStage = b.hooks.waiting;
  b.hooks.waiting = (bb, dt, time) => {
    waitingStage?.(bb, dt, time);
    if (view.open) showStatus();
  };
  const ask = askHandler(d, summon, send);
  return { view, open, play, ask };
}
