// DOM-free. The desk layout controller: every frame it decides in which
// bottom corner the pet stands, whether it shows full size, shrunk into its
// corner ("small") or hidden ("hide"), when it moves out of the way of a
// lingering cursor or a text caret, and when it comes out in front (a
// summon). Long moves go through the corner portal. The page applies the
// result through `changed` and the view transform.
import type { PetState } from '../pet/state';
import type { Workspace } from '../placement/petPlacement';
import { Portal } from './portal';
import { chooseSide, pocketView, type DeskViewTransform, type Side } from './sideChooser';

export type LayoutKind = 'full' | 'small' | 'hide';

/** Seconds the cursor may linger near the pet before it moves aside. */
export const LINGER_S = 0.45;
/** Seconds a corner the cursor lingered in is kept away from. */
export const AVOID_S = 18;
const HOME_CALM_S = 60;
const SWITCH_COOLDOWN_S = 1.5;
const CONTROLS_HOLD_S = 0.65;
const GRACE_S = 0.8;

/** What the controller needs of the page's placement record. */
export interface LayoutPlacement {
  cursor: { x: number; y: number };
  held: boolean;
  falling: boolean;
  over: boolean;
  perched: boolean;
  hidden: boolean;
  where(): { x: number };
  workspace(): Workspace;
  dock(x: number): void;
}

export interface LayoutConfig {
  size: number;
  desk: { corner: Side; roam: boolean; covered: LayoutKind };
  senses: { windows: boolean };
}

export interface DeskLayoutDeps {
  S: PetState;
  P: LayoutPlacement;
  cfg: () => LayoutConfig;
  /** Inside the host (false in a plain browser tab). */
  host: boolean;
  now: () => number;
  /** The quiet mode in force ("" for none). */
  mode: () => string;
  busy: () => boolean;
  grumpy: () => boolean;
  /** The play strip is open. */
  interacting: () => boolean;
  /** The menu is open, or the bubble or waiting button is in use. */
  usingControls: () => boolean;
  /** The waiting button shows or the bubble asks something. */
  awaitingInput: () => boolean;
  settled: () => boolean;
  guestWidth: () => number;
  visitor: () => boolean;
  away: () => boolean;
  canAnimate: () => boolean;
  changed: (kind: LayoutKind, side: Side) => void;
}

export interface DeskLayout {
  tick(dt: number): void;
  summon(seconds?: number): void;
  release(): void;
  home(): void;
  readonly view: DeskViewTransform;
  readonly kind: LayoutKind;
  readonly side: Side;
  readonly portal: Portal;
  /** The corner being kept away from, or null. */
  readonly avoid: Side | null;
}

export function createDeskLayout(d: DeskLayoutDeps): DeskLayout {
  const { S, P } = d;
  const portal = new Portal();
  const st = layoutState(d.cfg().desk.corner);

  const apply = (kind: LayoutKind, side: Side, height: number) => {
    if (kind !== 'small') st.altLift = null;
    const size = d.cfg().size;
    const key = `${kind} ${side} ${size} ${height} ${st.altLift}`;
    if (key === st.applied) return;
    st.applied = key;
    st.kind = kind;
    st.side = side;
    S.pocket = kind === 'small';
    S.tucked = kind === 'hide';
    if (kind === 'small') {
      const v = pocketView(size, side, height);
      st.view = st.altLift !== null ? { ...v, lift: st.altLift } : v;
    } else st.view = { scale: 1, shift: 0, lift: 0 };
    d.changed(kind, side);
  };

  const release = () => {
    st.summonT = 0;
    S.directT = 0;
  };

  const tick = (dt: number) => stepLayout(d, st, portal, apply, dt);

  return {
    tick,
    summon(seconds = 15) {
      portal.stop();
      st.summonT = seconds;
      if (st.kind !== 'full' || S.tucked) apply('full', st.side, (() => {
        const ws = P.workspace();
        return ws.bottom - ws.top;
      })());
    },
    release,
    home() {
      portal.stop();
      release();
      st.homeT = HOME_CALM_S;
      st.avoid = null;
      st.linger = 0;
      st.switchT = 0;
      st.altLift = null;
      st.side = d.cfg().desk.corner;
    },
    get view() {
      return st.view;
    },
    get kind() {
      return st.kind;
    },
    get side() {
      return st.side;
    },
    get avoid() {
      return st.avoid;
    },
    portal,
  };
}

/** What the layout keeps between frames. */
function layoutState(corner: Side) {
  return {
    kind: 'full' as LayoutKind,
    side: corner,
    view: { scale: 1, shift: 0, lift: 0 } as DeskViewTransform,
    avoid: null as Side | null,
    avoidT: 0,
    linger: 0,
    summonT: 0,
    homeT: 0,
    noWindow: 0,
    switchT: 0,
    altLift: null as number | null,
    hold: 0,
    lastId: null as number | null,
    lastCaret: null as string | null,
    lastPetActive: false,
    applied: null as string | null,
  };
}
type LayoutState = ReturnType<typeof layoutState>;

/** One frame of the layout: what the owner is doing, which corner and size that asks for, and the portal or dock that gets the pet there. */
function stepLayout(d: DeskLayoutDeps, st: LayoutState, portal: Portal, apply: (kind: LayoutKind, side: Side, height: number) => void, dt: number): void {
  const { S, P } = d;
  const cfg = d.cfg();
  const size = cfg.size;
  const ws = P.workspace();
  const a = ws.active;
  st.summonT = Math.max(0, st.summonT - dt);
  st.homeT = Math.max(0, st.homeT - dt);
  st.switchT = Math.max(0, st.switchT - dt);
  if (st.avoid !== null) {
    st.avoidT -= dt;
    if (st.avoidT <= 0) {
      // In logical px like the work area (abs is physical inside the host).
      const cx = P.where().x + P.cursor.x;
      const dist = st.avoid === 'left' ? cx - ws.left : ws.right - cx;
      if (dist > 320 * size + 16 || dist < 0 || Math.abs(P.cursor.y) > 240 * size) st.avoid = null;
    }
  }
  const moving = P.held || P.falling || S.act === 'land';
  st.noWindow = a === null ? st.noWindow + dt : 0;
  const controls = d.usingControls();
  st.hold = controls ? CONTROLS_HOLD_S : Math.max(0, st.hold - dt);

  if (
    d.host &&
    cfg.senses.windows &&
    S.working &&
    a === null &&
    st.noWindow < GRACE_S &&
    !moving &&
    !controls &&
    st.hold <= 0 &&
    !d.interacting() &&
    st.summonT <= 0 &&
    !(S.directT > 0)
  ) {
    portal.step(dt, null, false, true);
    return;
  }

  const caretKey = a?.caret ? `${a.caret[0]},${a.caret[1]}` : null;
  const movedOn = a !== null && (a.id !== st.lastId || (st.lastPetActive && !a.petActive) || caretKey !== st.lastCaret);
  if (movedOn && !moving && !controls) {
    st.summonT = 0;
    st.avoid = null;
    st.linger = 0;
    st.hold = 0;
  }
  if (a !== null) {
    st.lastId = a.id;
    st.lastCaret = caretKey;
    st.lastPetActive = a.petActive;
  }

  const using = controls || (!movedOn && (d.interacting() || st.hold > 0));
  const expanded = moving || using || st.summonT > 0 || S.directT > 0;
  const mode = d.mode();
  const calm = S.call || S.dnd || S.focus !== null || mode === 'quiet' || d.busy() || d.grumpy() || S.sulk > 0 || st.homeT > 0;

  const width = ws.right - ws.left;
  const small = st.kind === 'small';
  const v = st.view;
  const dx = Math.abs(P.cursor.x - v.shift);
  const dy = Math.abs(P.cursor.y + v.lift - 165 * size * (1 - v.scale));
  const near = dx < (small ? 125 : 200 * size) && dy < (small ? 110 : 220 * size);
  if ((d.host || a !== null) && width > 500 * size && !expanded && !P.over && near && !S.tucked && !d.awaitingInput()) {
    st.linger += dt;
    if (st.linger > LINGER_S) {
      st.avoid = P.where().x < ws.left + width / 2 ? 'left' : 'right';
      st.avoidT = AVOID_S;
      st.linger = 0;
      S.wayAt = d.now();
    }
  } else st.linger = 0;

  const choice = chooseSide({ ws, size, corner: cfg.desk.corner, avoid: st.avoid, expanded, previous: st.side, guest: d.guestWidth() });
  S.working = a !== null;
  S.stay = using || S.working || calm || st.avoid !== null || !cfg.desk.roam || (d.host && d.settled());

  if (moving || using) {
    portal.stop();
    return;
  }

  const height = ws.bottom - ws.top;
  const x = P.where().x;
  if (small && choice.covered && !expanded && !d.visitor() && !d.away() && cfg.desk.covered === 'small' && st.switchT > 0 && choice.side !== st.side) {
    const caret = a?.caret ?? null;
    const onSide = caret !== null && (caret[0] < ws.left + width / 2 ? 'left' : 'right') === st.side;
    if (onSide) {
      const above = ws.bottom - caret![1];
      if (above >= v.lift - 32 && above <= v.lift + 116) st.altLift = above < 132 ? 184 : 8;
      st.switchT = SWITCH_COOLDOWN_S;
    }
    apply(st.kind, st.side, height);
    return;
  }

  const dockWanted = S.stay && (calm || !expanded || choice.typing) && (!P.perched || calm || choice.typing || st.avoid !== null);
  const distance = Math.abs(choice.x - x);
  const moveNeeded = dockWanted && (P.perched || distance > 1);
  const kind: LayoutKind = choice.small && (!P.perched || moveNeeded) ? cfg.desk.covered : 'full';

  const portalWanted = dockWanted && (distance > 108 * size || (kind === 'small' && !small));
  const allowed =
    st.applied !== null && kind !== 'hide' && !expanded && !S.tucked && !P.hidden && !P.perched && !d.visitor() && !d.away() && d.canAnimate();
  const skipLeaving = a !== null || st.avoid !== null || small;
  if (portal.step(dt, portalWanted && allowed ? choice.side : null, skipLeaving, allowed)) return;

  if (dockWanted) {
    if (choice.side !== st.side) {
      st.switchT = choice.covered ? SWITCH_COOLDOWN_S : 0;
      st.altLift = null;
    }
    st.side = choice.side;
    if (moveNeeded) P.dock(choice.x);
  }
  apply(kind, st.side, height);
}
