// The pet page's side of touching and talking: the bubble's DOM, chirps
// through Web Audio, offers, the waiting button, pointer and key handlers
// on the pet's canvas, and the page controls the window keeps the cursor for.
import type { PetConfig, StorageLike } from '../../shared';
import type { Behaviour } from '../behaviour/behaviour';
import { bubbleElements, domBubbleView } from '../bubble/view';
import { createChirps, type AudioContextLike, type Chirps } from '../speech/chirps';
import { installDispatch } from '../behaviour/dispatch';
import { createOffers, type Offers } from './offers';
import { footprint } from '../placement/footprint';
import { headLine } from '../layout/headLine';
import type { PetPlacement, Zone } from '../placement/petPlacement';
import { pageToDesktop, placementScale } from '../placement/installPlacement';
import type { DeskSurface } from '../surface';
import { canvasInput } from '../touch/canvasInput';
import { createSpeech, type Speech } from '../speech/speech';
import { createTouch, DRAG_PX, type Touch } from '../touch/touch';
import { createWaiting, type Waiting } from './waiting';
import { waitingButton } from './waitingButton';
import { createDeskPlan, type DeskPlan } from '../tasks/deskPlan';
import { installPlanOffers, type PlanOffers } from '../tasks/planOffers';
import { createSkyNotes, installSkyNotes, skyNoteShowing, type SkyNotes } from '../sky/skyNotes';

export interface InteractionDeps {
  doc: Document;
  b: Behaviour;
  placement: PetPlacement;
  canvas: () => HTMLCanvasElement;
  cfg: () => PetConfig;
  store: StorageLike | null;
  saveState: () => void;
  /** The body part at a point relative to the canvas centre (px), or null. */
  partAt: (x: number, y: number) => string | null;
  /** Clears the symbols in flight on the rig. */
  clearFx?: () => void;
  /** The desk layout's view, and the canvas layout and frame loop to tell of a changed bubble. */
  surface: DeskSurface;
}

/** The pet menu and play strip as touch and keys reach them; filled by the menus once they exist. */
export interface MenuSeams {
  open: (() => void) | null;
  close: (() => void) | null;
  closeStrip: (() => void) | null;
  /** Plays the game with that number (1 to 8). */
  play: ((n: number) => void) | null;
}

export interface Interaction {
  speech: Speech;
  menu: MenuSeams;
  offers: Offers;
  waiting: Waiting;
  touch: Touch;
  chirps: Chirps;
  /** Listens on a canvas that took the old one's place (after a renderer fallback). */
  attach(canvas: HTMLCanvasElement): void;
  plan: DeskPlan;
  planOffers: PlanOffers;
  /** Sky notes traced in the bubble. */
  skyNotes: SkyNotes;
}

/** Chirps may play: not muted, no call, no do-not-disturb, not tucked or small, not in quiet mode. */
export function chirpsAllowed(b: Behaviour): boolean {
  const S = b.state;
  return b.stored['chirpsMuted'] !== true && !S.call && !S.dnd && !S.tucked && !b.ui.small && b.ctx.mode() !== 'quiet';
}

function audioContext(win: Window): AudioContextLike | null {
  const Ctor = (win as unknown as { AudioContext?: new () => AudioContextLike }).AudioContext;
  return Ctor ? new Ctor() : null;
}

function rectZone(el: Element | null): Zone | null {
  if (!el || (el as HTMLElement).hidden) return null;
  const r = el.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return null;
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
}

export function installInteraction(d: InteractionDeps): Interaction {
  const { doc, b, placement: P, surface } = d;
  const win = doc.defaultView ?? window;
  const S = b.state;
  const wake = () => surface.wake();

  const els = bubbleElements(doc);
  const view = els
    ? domBubbleView(els)
    : { show() {}, hide() {}, wobble() {}, focusInside: () => false, unread() {}, clearDrawing() {}, reply() {}, replyProblem() {}, replyBusy() {}, retell() {} };
  const speech = createSpeech(b, {
    view,
    names: () => d.cfg(),
    changed: () => {
      // The bubble changed: the layout measures it again.
      surface.relayout();
      wake();
    },
  });
  installDispatch(b);

  const chirps = createChirps({
    context: () => audioContext(win),
    allowed: () => chirpsAllowed(b),
    volume: () => d.cfg().sound,
    seconds: () => performance.now() / 1000,
  });
  b.ctx.sfx = (name) => void chirps.play(name);

  // Filled once the touch feature exists; offers and touch refer to each other.
  let touch: Touch | null = null;
  const cross = (seconds?: number) => touch?.cross(seconds) ?? false;
  let waiting: Waiting | null = null;
  const recheck = () => {
    waiting?.recheck();
    wake();
  };

  const offers = createOffers(b, {
    speech,
    giver: () => d.cfg().giver,
    saveState: d.saveState,
    quietMin: () => d.cfg().care.quietMin,
    cross,
    recheck,
  });

  // Summoned by touch: out of the corner for 25 s.
  const summon = () => {
    b.desk.summon(25);
    S.touchAt = b.clock.now();
    S.still = 0;
    S.clockIn = 0;
    waiting?.recheck();
    if (S.act === 'sleep') b.setAct('idle');
    wake();
  };

  const button = doc.getElementById('waiting');
  waiting = createWaiting(b, {
    speech,
    offers,
    summon,
    button: waitingButton(doc, button),
    // Page metrics for the button; the desk layout's view shift and lift once it runs.
    page: () => ({
      width: win.innerWidth,
      height: win.innerHeight,
      ph: footprint(d.cfg().size).ph,
      headLine: headLine(d.cfg().look.head, d.cfg().look.ears),
      viewShift: surface.view().shift,
      viewLift: surface.view().lift,
    }),
    bubbleTop: () => (els ? win.innerHeight - els.bubble.getBoundingClientRect().top : null),
    notice: { only: () => P.noticeOnly, open: () => P.openNotice() },
    openEditor: (page) => P.openEditor(page),
    shift: () => P.shift,
    badge: (n) => view.unread(n),
  });
  const plan = createDeskPlan({ store: d.store, now: () => b.clock.now(), partner: b.partner });
  const planOffers = installPlanOffers(b, { plan, offers, speech, giver: () => d.cfg().giver, recheck });
  // What waits from the partner comes from the partner side; the reminders and tasks from the plan.
  const partnerWaits = () => b.partner.waiting();
  waiting.sources = {
    ...waiting.sources,
    ...planOffers.sources,
    messageCount: () => partnerWaits().messages + partnerWaits().whispers,
    gestureWaiting: () => partnerWaits().gestures > 0 || partnerWaits().visitPending,
  };
  button?.addEventListener('click', () => waiting?.click());
  P.hasNotice = () => waiting!.hasNotice();
  P.usingNotice = () => waiting!.usingNotice();

  const menu: MenuSeams = { open: null, close: null, closeStrip: null, play: null };
  touch = createTouch(b, {
    beat: (on) => b.partner.beat(on),
    canBeat: () => b.partner.canBeat(),
    forgive: () => offers.forgive(),
    // The owner's own moments: a pat, a water break, a stretch.
    jar: (name) => b.partner.jarCount(name, { source: 'personal' }),
    closeMenu: () => menu.close?.(),
    closeStrip: () => menu.closeStrip?.(),
    clearFx: () => d.clearFx?.(),
    dragThreshold: () => DRAG_PX * placementScale(P),
    st: b.stored as unknown as Parameters<typeof createTouch>[1]['st'],
    saveState: d.saveState,
    openOffer: () => offers.open(),
    summon,
    skyNote: () => skyNoteShowing(b),
  });
  installSkyNotes(b, {
    bubble: els?.bubble ?? null,
    drawing: els?.drawing ?? null,
    closeStrip: () => {
      if (menu.closeStrip) menu.closeStrip();
      else b.ui.stripOpen = false;
    },
    openEditor: (page) => P.openEditor(page),
  });
  const skyNotes = createSkyNotes(b);

  b.hooks.waiting = (_b, dt) => waiting!.tick(dt);
  b.hooks.offers = (_b, dt) => offers.tick(dt);

  els?.markRead?.addEventListener('click', (e) => {
    e.stopPropagation();
    offers.markRead();
  });
  els?.nope?.addEventListener('click', (e) => {
    e.stopPropagation();
    offers.nope();
  });

  P.zones = controlZones(b, P, button, els?.bubble ?? null, speech);

  const attach = canvasInput({
    b,
    placement: P,
    touch,
    menu,
    canvas: d.canvas,
    partAt: d.partAt,
    absAt: (e) => pageToDesktop(P, e.clientX, e.clientY),
    summon,
    wake,
  });
  attach(d.canvas());
  // Leaving the window closes what belongs to the pointer being there.
  win.addEventListener('blur', () => {
    menu.closeStrip?.();
    menu.close?.();
    wake();
  });

  return { speech, menu, offers, waiting, touch, chirps, attach, plan, planOffers, skyNotes };
}

/** The controls the window keeps the cursor for besides the pet itself: the waiting button and an asking or long bubble. */
function controlZones(b: Behaviour, P: PetPlacement, button: Element | null, bubble: Element | null, speech: Speech): () => Zone[] {
  const { state: S, ui } = b;
  return () => {
    const out: Zone[] = [];
    const w = rectZone(button);
    if (P.noticeOnly) return w ? [w] : [];
    if (w) out.push(w);
    if (bubble && speech.shown && (speech.asking || speech.long) && !ui.small && !S.tucked) {
      const z = rectZone(bubble);
      if (z) out.push(z);
    }
    return out;
  };
}

/** Closes the play strip through the menu once it is installed, else only marks it closed. */
export function closePlayStrip(i: Interaction, b: Behaviour): void {
  if (i.menu.closeStrip) i.menu.closeStrip();
  else b.ui.stripOpen = false;
}
