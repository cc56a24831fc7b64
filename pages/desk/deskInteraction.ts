// The pet page's side of touching and talking: the bubble's DOM, chirps
// through Web Audio, offers, the waiting button, pointer and key handlers
// on the pet's canvas, and the page controls the window keeps the cursor for.
import { icon, type PetConfig, type StorageLike } from '../shared';
import type { Behaviour } from './behaviour';
import { bubbleElements, domBubbleView } from './bubbleView';
import { createChirps, type AudioContextLike, type Chirps } from './chirps';
import { installDispatch } from './dispatch';
import { createOffers, type Offers } from './offers';
import type { PetPlacement, Zone } from './placement/petPlacement';
import { createSpeech, type Speech } from './speech';
import { createTouch, DRAG_PX, type Touch, type TouchSample } from './touch';
import { createWaiting, type Waiting } from './waiting';
import { createDeskPlan, type DeskPlan, type JarCount, type PlanLink } from './tasks/deskPlan';
import { installPlanOffers, type PlanOffers } from './tasks/planOffers';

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
  /** Device pixel ratio inside the host, 1 standalone. */
  dpr: () => number;
  /** The cursor's desktop position for a pointer event, in the placement's `abs` units. */
  absAt: (e: PointerEvent) => { x: number; y: number };
  /** Page metrics for the waiting button; the desk layout's view shift and lift once it runs. */
  metrics: () => { ph: number; headLine: number; viewShift?: number; viewLift?: number };
  /** Clears the symbols in flight on the rig. */
  clearFx?: () => void;
  /** The bubble changed: the layout must measure it again. */
  relayout: () => void;
  wake: () => void;
  /** The owner's pair role for shared tasks; the pair feature fills this seam (null: not paired). */
  pairRole?: () => 'a' | 'b' | null;
  /** Acknowledgements and changed shared tasks for the partner (seam of the partner link). */
  planLink?: PlanLink;
  /** Reminder and task counts in the memory jar (seam of the jar). */
  jarCount?: JarCount;
}

/** The pet menu and play strip as touch and keys reach them; filled by the menus once they exist. */
export interface MenuSeams {
  open: (() => void) | null;
  close: (() => void) | null;
  closeStrip: (() => void) | null;
  /** Plays the game with that number (1 to 8). */
  play: ((n: number) => void) | null;
}

/** What touch needs of the partner link; filled by the partner handler once it exists. */
export interface PartnerSeams {
  /** Sends our heartbeat on or off; true when the message was accepted for sending. */
  beat: ((on: boolean) => boolean) | null;
  /** Paired, the partner online and delivery not paused. */
  canBeat: () => boolean;
  /** Petting makes up over a "sorry" or "reconcile" offer. */
  forgive: (() => void) | null;
  /** Counts an event in the memory jar ("pat", "water", "stretch"). */
  jar: ((name: string) => void) | null;
  /** Shows the partner's mood on the chest screen (again, on a rebuilt rig). */
  showMood: (() => void) | null;
}

export interface Interaction {
  speech: Speech;
  menu: MenuSeams;
  partner: PartnerSeams;
  offers: Offers;
  waiting: Waiting;
  touch: Touch;
  chirps: Chirps;
  /** Listens on a canvas that took the old one's place (after a renderer fallback). */
  attach(canvas: HTMLCanvasElement): void;
  plan: DeskPlan;
  planOffers: PlanOffers;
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
  const { doc, b, placement: P } = d;
  const win = doc.defaultView ?? window;
  const { state: S, ui } = b;

  const els = bubbleElements(doc);
  const view = els
    ? domBubbleView(els)
    : { show() {}, hide() {}, wobble() {}, focusInside: () => false, unread() {}, clearDrawing() {}, reply() {}, replyProblem() {}, replyBusy() {}, retell() {} };
  const speech = createSpeech(b, {
    view,
    names: () => d.cfg(),
    changed: () => {
      d.relayout();
      d.wake();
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

  const offers = createOffers(b, {
    speech,
    giver: () => d.cfg().giver,
    saveState: d.saveState,
    quietMin: () => d.cfg().care.quietMin,
    cross,
    recheck: () => {
      waiting?.recheck();
      d.wake();
    },
  });

  // Summoned by touch: out of the corner for 25 s.
  const summon = () => {
    b.desk.summon(25);
    S.touchAt = b.clock.now();
    S.still = 0;
    S.clockIn = 0;
    waiting?.recheck();
    if (S.act === 'sleep') b.setAct('idle');
    d.wake();
  };

  const button = doc.getElementById('waiting');
  let buttonKind = '';
  waiting = createWaiting(b, {
    speech,
    offers,
    summon,
    button: button
      ? {
          show(kind, left, bottom) {
            if (kind !== buttonKind) {
              buttonKind = kind;
              const label = kind === 'notes' ? 'Something is waiting' : 'Reminder due';
              button.replaceChildren(icon(kind));
              button.title = label;
              button.setAttribute('aria-label', label);
            }
            button.style.left = `${left}px`;
            button.style.bottom = `${bottom}px`;
            button.hidden = false;
          },
          hide() {
            button.hidden = true;
          },
          focusReply() {
            const input = doc.querySelector<HTMLInputElement>('#reply input');
            input?.focus();
            return input !== null;
          },
        }
      : null,
    page: () => ({ width: win.innerWidth, height: win.innerHeight, viewShift: 0, viewLift: 0, ...d.metrics() }),
    notice: { only: () => P.noticeOnly, open: () => P.openNotice() },
    openEditor: (page) => P.openEditor(page),
    shift: () => P.shift,
    badge: (n) => view.unread(n),
  });
  const plan = createDeskPlan({
    store: d.store,
    now: () => b.clock.now(),
    role: d.pairRole ?? (() => null),
    ...(d.planLink ? { link: d.planLink } : {}),
    ...(d.jarCount ? { jar: d.jarCount } : {}),
  });
  const planOffers = installPlanOffers(b, {
    plan,
    offers,
    speech,
    giver: () => d.cfg().giver,
    recheck: () => {
      waiting?.recheck();
      d.wake();
    },
  });
  waiting.sources = { ...waiting.sources, ...planOffers.sources };
  button?.addEventListener('click', () => waiting?.click());
  P.hasNotice = () => waiting!.hasNotice();
  P.usingNotice = () => waiting!.usingNotice();

  const menu: MenuSeams = { open: null, close: null, closeStrip: null, play: null };
  const partner: PartnerSeams = { beat: null, canBeat: () => false, forgive: null, jar: null, showMood: null };
  touch = createTouch(b, {
    beat: (on) => partner.beat?.(on) ?? false,
    canBeat: () => partner.beat !== null && partner.canBeat(),
    // Until the partner handler takes over, petting at least ends the apology.
    forgive: () => (partner.forgive ? partner.forgive() : offers.clear()),
    jar: (name) => partner.jar?.(name),
    closeMenu: () => menu.close?.(),
    closeStrip: () => menu.closeStrip?.(),
    clearFx: () => d.clearFx?.(),
    dragThreshold: () => DRAG_PX * d.dpr(),
    st: b.stored as unknown as Parameters<typeof createTouch>[1]['st'],
    saveState: d.saveState,
    openOffer: () => offers.open(),
    summon,
  });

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

  // The controls the window keeps the cursor for besides the pet itself.
  P.zones = () => {
    const out: Zone[] = [];
    const w = rectZone(button);
    if (P.noticeOnly) return w ? [w] : [];
    if (w) out.push(w);
    if (els && speech.shown && (speech.asking || speech.long) && !ui.small && !S.tucked) {
      const z = rectZone(els.bubble);
      if (z) out.push(z);
    }
    return out;
  };

  // ---- pointer and keys on the pet's canvas ----
  const sampleAt = (e: PointerEvent): TouchSample | null => {
    const c = d.canvas();
    const r = c.getBoundingClientRect();
    const cw = c.offsetWidth || r.width;
    const k = cw > 0 && r.width > 0 ? r.width / cw : 1;
    const x = (e.clientX - (r.left + r.width / 2)) / k;
    const y = (e.clientY - (r.top + r.height / 2)) / k;
    const part = d.partAt(x, y);
    return part === null ? null : { part, x, y, time: b.clock.now() };
  };
  let pointerId: number | null = null;
  const onDown = (e: PointerEvent) => {
    if (e.button !== 0 || P.held) return;
    const sample = sampleAt(e);
    if (!sample) return;
    const c = d.canvas();
    // The polled cursor may be a poll behind; the press itself says where it is.
    P.abs = d.absAt(e);
    touch!.press(sample, P.abs);
    if (touch!.pressed) {
      pointerId = e.pointerId;
      try {
        c.setPointerCapture(e.pointerId);
      } catch {
        // capture is a nicety; the release still arrives on the canvas
      }
      c.dataset['pressed'] = '';
    }
    d.wake();
  };
  const onUp = (how: 'up' | 'cancel') => (e: PointerEvent) => {
    if (pointerId === null || e.pointerId !== pointerId) return;
    pointerId = null;
    delete d.canvas().dataset['pressed'];
    touch!.release(how);
    d.wake();
  };
  const onMove = (e: PointerEvent) => {
    if (e.buttons !== 0) return;
    touch!.rub(sampleAt(e));
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.repeat || e.altKey || e.ctrlKey || e.metaKey || ui.menuOpen || S.away !== null || P.held) return;
    let handled = true;
    if (e.key === 'Enter' || e.key === ' ') {
      if (ui.small) summon();
      else touch!.keyPoke();
    } else if (e.key === 't' || e.key === 'T') P.openEditor('task');
    else if (e.key === 'r' || e.key === 'R') P.openEditor('reminder');
    else if (/^[1-8]$/.test(e.key) && menu.play) menu.play(Number(e.key));
    else if ((e.key === 'ArrowDown' || e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) && menu.open) menu.open();
    else handled = false;
    if (handled) {
      e.preventDefault();
      d.wake();
    }
  };
  const attach = (c: HTMLCanvasElement) => {
    c.addEventListener('pointerdown', onDown);
    c.addEventListener('pointerup', onUp('up'));
    c.addEventListener('pointercancel', onUp('cancel'));
    c.addEventListener('lostpointercapture', onUp('cancel'));
    c.addEventListener('pointermove', onMove);
    c.addEventListener('pointerleave', () => touch!.leave());
    c.addEventListener('keydown', onKey);
  };
  attach(d.canvas());
  // Leaving the window closes what belongs to the pointer being there.
  win.addEventListener('blur', () => {
    menu.closeStrip?.();
    menu.close?.();
    d.wake();
  });

  return { speech, menu, partner, offers, waiting, touch, chirps, attach, plan, planOffers };
}

