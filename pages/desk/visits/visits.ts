// DOM-free. Visits on this desk: the partner's pet (or the editor's preview
// guest, Mint) on stage beside the pet, moved and posed each frame, and this
// pet's own trip to the partner's desk: away and invisible, then home again.
// The page gives the visits its side (`attach`): the guest's body in the
// scene, the window's width, the canvas's visibility, the away button.
import { lookOf, type PetLookRecord } from '../../shared';
import type { PoseJoin } from '../../pet3d';
import type { GuestStage } from '../../link';
import type { Behaviour } from '../behaviour/types';
import { guestWidth } from '../placement/footprint';
import { after } from '../pet/state';
import { GuestPoser, hugJoin } from './guestPose';
import type { GuestBody } from './guestRig';
import { createVisitor, guestPlace, noEvents, startLeaving, stepVisitor, type ActivityClips, type Side, type Visitor } from './visitor';

/** The editor's preview guest. */
export const MINT: Readonly<PetLookRecord> = Object.freeze(
  lookOf({
    name: 'Mint',
    colors: { body: '#e2fff9', accent: '#22b7a0', screen: '#102539', eyes: '#eeffff' },
    look: { ears: 'none', style: 'boy', hat: 'none', tail: false },
  }),
);

/** A visit shorter than this without a souvenir ended early. */
const SHORT_VISIT_MS = 20_000;

/** What the page does for the visits. */
export interface VisitView {
  /** Builds the guest's body with this look in the scene; null where there is no scene. */
  body(look: PetLookRecord): GuestBody | null;
  /** The visitor's width beside the pet changed (px on each side, 0 without one): the canvas and window follow. */
  widen(px: number): void;
  /** The pet turns invisible (away visiting) or visible again. */
  ghost(on: boolean): void;
  /** Shows the away button (only its icon when small), or hides it. */
  away(on: boolean, small: boolean): void;
  /** Closes the menu and the play strip. */
  closeMenu(): void;
}

export interface Visits {
  /** The visiting pet's stage, as the partner side uses it. */
  readonly guest: GuestStage;
  /** This pet comes home from the partner's desk, with a souvenir or none. */
  home(souvenir: string | null): void;
  /** The visitor on stage (arriving, staying or leaving), or null. */
  readonly visitor: Visitor | null;
  /** The page's side of the visits. */
  attach(view: Partial<VisitView>): void;
  /** The pet walked off to the partner's desk: it is away and invisible now. */
  goneVisiting(): void;
  /** The pet shows again (home, or a quiet mode called it back). */
  reveal(): void;
  /** −1 when the pet has more room on its left, else +1. */
  roomierSide(): Side;
  /** The frame's visit stage; true while a visitor is on stage. */
  step(dt: number, time: number): boolean;
}

const NO_VIEW: VisitView = {
  body: () => null,
  widen() {},
  ghost() {},
  away() {},
  closeMenu() {},
};

const made = new WeakMap<Behaviour, Visits>();

/** The visits of a behaviour: made on first request, the same object afterwards. */
export function createVisits(b: Behaviour): Visits {
  let v = made.get(b);
  if (!v) {
    v = makeVisits(b);
    made.set(b, v);
  }
  return v;
}

function makeVisits(b: Behaviour): Visits {
  const S = b.state;
  const P = b.placement;
  const view: VisitView = { ...NO_VIEW };
  const clips: ActivityClips = { dance: b.clips['dance']?.dur ?? 3.2, selfhug: b.clips['selfhug']?.dur ?? 2.8 };
  const ev = noEvents();
  const join: PoseJoin = { side: 0, span: 0, y: 0, press: 0 };
  let visitor: Visitor | null = null;
  let look: PetLookRecord = MINT;
  let body: GuestBody | null = null;
  let poser: GuestPoser | null = null;
  // The preview's "host" scene was seen running: once it ends, so does the preview.
  let hostSeen = false;
  let width = 0;
  let awayShown: { on: boolean; small: boolean } = { on: false, small: false };

  const emitGuest = (symbol: string): void => body?.emit(symbol);
  const showAway = (on: boolean): void => {
    const small = b.ui.small;
    if (awayShown.on === on && awayShown.small === small) return;
    awayShown = { on, small };
    view.away(on, small);
  };

  const roomierSide = (): Side => {
    const w = P.where();
    return w.x - w.lo > w.hi - w.x ? -1 : 1;
  };

  const remove = (): void => {
    body?.dispose();
    body = null;
    poser = null;
    visitor = null;
    b.hug = null;
  };

  const arrive: GuestStage['arrive'] = (raw, ms, o = {}) => {
    const preview = o.preview === true;
    if (visitor) remove();
    look = preview ? MINT : lookOf(raw);
    visitor = createVisitor({ side: o.side ?? roomierSide(), name: look.name, endAt: b.clock.now() + Math.max(0, ms), preview });
    hostSeen = false;
    poser = new GuestPoser(b.random);
    body = view.body(look);
  };

  // A preview guest goes as soon as the desk is no place for it.
  const previewOver = (): boolean =>
    (hostSeen && b.life.scene !== 'host') ||
    b.ctx.mode() !== '' ||
    b.partner.paired() ||
    b.ui.small ||
    S.tucked ||
    P.held ||
    P.hidden;

  const step = (dt: number, time: number): boolean => {
    showAway(S.away !== null);
    const v = visitor;
    if (v) {
      if (v.preview && !v.leaving) {
        if (b.life.scene === 'host') hostSeen = true;
        if (previewOver()) startLeaving(v);
      }
      // Kept in its corner, the pet has its visitor on the side with room.
      if (b.ctx.stay() && v.arrived && !v.leaving) v.side = roomierSide();
      const place = guestPlace(look.look.head, b.cfg().look.head ?? 1);
      stepVisitor(v, dt, b.clock.now(), place, clips, b.random, ev);
      if (ev.gone) remove();
      else {
        const p = poser!;
        if (ev.arrived) {
          p.play('wave');
          emitGuest('heart');
        }
        if (ev.changed) {
          if (v.doing === 'dance') p.play('dance');
          else if (v.doing === 'hug') p.play('selfhug');
        }
        const distance = Math.abs(v.x);
        // A big heart rises between the two when the hug is at its tightest.
        if (ev.bigHeart) b.ctx.emit('heart', { x: (v.side * distance) / 2, y: 2.1, vx: 0, vy: 0.45, size: 0.62, life: 2.4 });
        b.hug = v.press > 0.01 ? hugJoin(v.side, distance, v.press, join) : null;
        body?.pose(v.x, p.pose(v, distance, dt, time, b.reduced(), emitGuest), dt, time, b.reduced());
      }
    }
    const w = visitor ? guestWidth(b.cfg().size) : 0;
    if (w !== width) {
      width = w;
      view.widen(w);
    }
    return visitor !== null;
  };

  const reveal = (): void => {
    if (!P.ghost) return;
    P.ghost = false;
    view.ghost(false);
  };

  const visits: Visits = {
    guest: {
      arrive,
      leave() {
        if (visitor) startLeaving(visitor);
      },
      present: () => visitor !== null,
    },
    home(souvenir) {
      const away = S.away;
      if (away === null) return;
      if (b.clock.now() - away.at < SHORT_VISIT_MS && !souvenir) {
        after(S, 4, () => void b.ctx.say('the visit ended early', 2.5));
      }
      S.away = null;
      showAway(false);
      // Nothing that plays takes the pet back out of sight.
      if (!b.life.start('homecoming', souvenir ?? null)) reveal();
    },
    get visitor() {
      return visitor;
    },
    attach(v) {
      Object.assign(view, v);
    },
    goneVisiting() {
      S.away = { at: b.clock.now() };
      P.ghost = true;
      view.ghost(true);
      b.ctx.hush();
      view.closeMenu();
      showAway(true);
    },
    reveal,
    roomierSide,
    step,
  };
  b.visit = step;
  b.ctx.visitor = () => visitor;
  b.ctx.reveal = reveal;
  return visits;
}
