import { describe, expect, it } from 'vitest';
import { createPetState } from '../pet/state';
import type { Workspace } from '../placement/petPlacement';
import { createDeskLayout, type LayoutConfig, type LayoutKind } from './deskLayout';
import { ARRIVE_S, LEAVE_S } from './portal';
import { canvasPoint } from './canvasLayout';
import { chooseSide, pocketView, type Side } from './sideChooser';

type Active = NonNullable<Workspace['active']>;
const FLOOR_Y = 890;
const win = (l: number, r: number, caret: [number, number] | null = null, id = 7): Active => ({ id, petActive: false, l, r, t: 0, b: 1040, caret });

function desk(o: { corner?: Side; covered?: LayoutKind; active?: Active | null; x?: number } = {}) {
  const S = createPetState(0, () => 0.5);
  const cfg: LayoutConfig = { size: 1, desk: { corner: o.corner ?? 'left', roam: true, covered: o.covered ?? 'small' }, senses: { windows: true } };
  const P = {
    x: o.x ?? 127,
    abs: { x: 1500, y: 400 },
    cursor: { x: 0, y: 0 },
    held: false,
    falling: false,
    over: false,
    perched: false,
    hidden: false,
    docks: [] as number[],
    active: o.active ?? null,
    where() {
      return { x: this.x };
    },
    workspace(): Workspace {
      return { left: 0, right: 1920, top: 0, bottom: 1040, active: this.active };
    },
    dock(x: number) {
      this.docks.push(x);
      this.x = x;
    },
    pointAt(ax: number, ay: number) {
      this.abs = { x: ax, y: ay };
      this.cursor = { x: ax - this.x, y: ay - FLOOR_Y };
    },
  };
  P.pointAt(1500, 400);
  const changes: string[] = [];
  let t = 0;
  const layout = createDeskLayout({
    S,
    P,
    cfg: () => cfg,
    host: true,
    now: () => t * 1000,
    mode: () => '',
    busy: () => false,
    grumpy: () => false,
    interacting: () => false,
    usingControls: () => false,
    awaitingInput: () => false,
    settled: () => true,
    guestWidth: () => 0,
    visitor: () => false,
    away: () => false,
    canAnimate: () => true,
    changed: (kind, side) => void changes.push(`${kind} ${side}`),
  });
  const run = (seconds: number, dt = 1 / 60) => {
    for (let s = 0; s < seconds - 1e-9; s += dt) {
      t += dt;
      // The cursor keeps its desktop spot while the pet moves.
      P.pointAt(P.abs.x, P.abs.y);
      layout.tick(dt);
    }
  };
  return { S, P, cfg, layout, changes, run };
}

describe('desk layout decisions', () => {
  // Work area 1920 × 1040 at size 1: dock x 127 on the left, 1793 on the right.
  it.each<[string, Parameters<typeof desk>[0], (d: ReturnType<typeof desk>) => void, LayoutKind, Side, number]>([
    ['a free desk: the configured corner', {}, () => {}, 'full', 'left', 127],
    ['the right corner configured', { corner: 'right', x: 1793 }, () => {}, 'full', 'right', 1793],
    ['a window over the left corner: the right one', { active: win(0, 900) }, () => {}, 'full', 'right', 1793],
    ['both corners covered, "small": shrinks where it was', { active: win(0, 1920) }, () => {}, 'small', 'left', 127],
    ['both corners covered, "hide": hidden', { active: win(0, 1920), covered: 'hide' }, () => {}, 'hide', 'left', 127],
    ['both corners covered, "full": stays as it is', { active: win(0, 1920), covered: 'full' }, () => {}, 'full', 'left', 127],
    ['both covered and kept on the right before', { active: win(0, 1920), x: 1793, corner: 'right' }, () => {}, 'small', 'right', 1793],
    ['a caret near the bottom of its corner: the other corner', { active: win(0, 1920, [90, 1000]) }, () => {}, 'small', 'right', 1793],
    ['a caret near the bottom left on a free desk', { active: win(0, 600, [90, 1000]) }, () => {}, 'full', 'right', 1793],
    ['a caret high up leaves it be', { active: win(300, 1600, [90, 300]) }, () => {}, 'full', 'left', 127],
    ['a caret in the middle of the bottom leaves it be', { active: win(300, 1600, [960, 1000]) }, () => {}, 'full', 'left', 127],
    ['the cursor lingering near it: the other corner', {}, (d) => d.P.pointAt(180, FLOOR_Y), 'full', 'right', 1793],
    ['the cursor on the pet itself: stays', {}, (d) => {
      d.P.over = true;
      d.P.pointAt(150, FLOOR_Y);
    }, 'full', 'left', 127],
    ['the cursor far away: stays', {}, (d) => d.P.pointAt(900, FLOOR_Y), 'full', 'left', 127],
  ])('%s', (_name, o, setup, kind, side, x) => {
    const d = desk(o);
    d.run(0.1);
    setup(d);
    d.run(1);
    expect([d.layout.kind, d.layout.side, Math.round(d.P.x)]).toEqual([kind, side, x]);
    expect(d.S.pocket).toBe(kind === 'small');
    expect(d.S.tucked).toBe(kind === 'hide');
  });

  it('moves aside only after 0.45 s of lingering, and keeps away for 18 s', () => {
    const d = desk();
    d.run(0.1);
    d.P.pointAt(180, FLOOR_Y);
    d.run(0.4);
    expect(d.layout.avoid).toBeNull();
    d.run(0.1);
    expect(d.layout.avoid).toBe('left');
    expect(d.S.wayAt).toBeGreaterThan(0);
    // The owner stays over there: the corner stays avoided.
    d.run(17);
    expect(d.layout.side).toBe('right');
    d.P.pointAt(1500, 300);
    d.run(2);
    expect(d.layout.avoid).toBeNull();
  });

  it('a summon shows the pet full size at once; home() takes the configured corner', () => {
    const d = desk({ active: win(0, 1920), covered: 'hide' });
    d.run(0.5);
    expect(d.layout.kind).toBe('hide');
    d.layout.summon();
    expect(d.layout.kind).toBe('full');
    expect(d.S.tucked).toBe(false);
    d.run(1);
    expect(d.layout.kind).toBe('full');
    d.layout.release();
    d.P.active = null;
    d.run(0.2);
    expect(d.layout.kind).toBe('full');
  });

  it('a summon lasts until the owner moves on to another window; a window that just closed is given 0.8 s', () => {
    const d = desk({ active: win(0, 1920) });
    d.run(0.5);
    expect(d.layout.kind).toBe('small');
    d.layout.summon(15);
    d.run(2);
    expect(d.layout.kind).toBe('full');
    d.P.active = win(0, 1920, null, 8);
    d.run(1 / 60);
    expect(d.layout.kind).toBe('small');
    // The window closes: the layout holds still for the grace period, then the desk is free.
    d.P.active = null;
    d.run(0.7);
    expect([d.layout.kind, d.S.working]).toEqual(['small', true]);
    d.run(0.2);
    expect([d.layout.kind, d.S.working]).toEqual(['full', false]);
  });

  it('a long move goes through the portal: 0.31 s leaving, 0.86 s arriving, none again within 2.4 s', () => {
    const d = desk();
    d.run(0.5);
    d.cfg.desk.corner = 'right';
    d.layout.home();
    d.run(LEAVE_S - 0.05);
    expect(d.layout.portal.phase).toBe('leaving');
    expect(d.P.docks).toEqual([]);
    d.run(0.1);
    expect(d.layout.portal.phase).toBe('arriving');
    expect(d.P.docks).toEqual([1793]);
    d.run(ARRIVE_S);
    expect(d.layout.portal.phase).toBe('none');
    // Within the cooldown a second long move happens at once.
    d.cfg.desk.corner = 'left';
    d.layout.home();
    d.run(1 / 60);
    expect(d.P.docks).toEqual([1793, 127]);
    expect(d.layout.portal.phase).toBe('none');
  });
});

describe('the side chooser and the pocket view', () => {
  const ws = (active: Active | null): Workspace => ({ left: 0, right: 1920, top: 0, bottom: 1040, active });
  it('reports covering, typing and the text side', () => {
    const c = chooseSide({ ws: ws(win(0, 1920, [1850, 990])), size: 1, corner: 'right', avoid: null, expanded: false, previous: 'right', guest: 0 });
    expect(c).toEqual({ side: 'left', x: 127, covered: true, typing: true, textSide: 'right', small: true });
    const e = chooseSide({ ws: ws(win(0, 1920)), size: 1, corner: 'left', avoid: null, expanded: true, previous: null, guest: 0 });
    expect(e.small).toBe(false);
  });

  it('shrinks into the corner and maps a point back for hit tests', () => {
    const v = pocketView(1, 'left', 1040);
    expect(v).toEqual({ scale: 0.32, shift: -83, lift: 126 });
    expect(pocketView(2, 'right', 500)).toEqual({ scale: 0.16, shift: 198, lift: 80 });
    // A point back on the full-size canvas: ((x − shift) / scale, (y + lift − ph / 2 × (1 − scale)) / scale).
    const p = canvasPoint({ duck: 0, lift: 0, ph: 300, menuZoom: 1, view: v }, -83 + 0.32 * 10, -126 + 150 * 0.68 + 0.32 * 20);
    expect(p.x).toBeCloseTo(10, 6);
    expect(p.y).toBeCloseTo(20, 6);
  });
});
