import { describe, expect, it } from 'vitest';
import { StandalonePlacement } from './standalonePlacement';

function setup(width = 800, height = 500, size = 0.6) {
  const opened: [string, string][] = [];
  const p = new StandalonePlacement({ width: () => width, height: () => height, open: (u, n) => opened.push([u, n]) }, size);
  return { p, opened };
}

describe('standalone placement', () => {
  it('walks within the page, the pet reaching 0.37 of its width from the edge', () => {
    const { p } = setup();
    // 800 / 2 − 168 × 0.37 = 337.84
    expect(p.walk(-1000)).toBe(false);
    const w = p.where();
    expect(w.x).toBe(w.lo);
    expect(w.lo).toBeCloseTo(400 - 337.84, 6);
    expect(w.hi).toBeCloseTo(400 + 337.84, 6);
    expect(p.walk(10)).toBe(true);
    expect(p.walk(-1000, 20)).toBe(false);
    expect(p.shift).toBeCloseTo(-357.84, 5);
  });

  it('has no room to walk on a page narrower than the pet', () => {
    const { p } = setup(100);
    expect(p.walk(5)).toBe(false);
    expect(p.shift).toBe(0);
  });

  it('docks on the page floor and opens the editor in its own window', () => {
    const { p, opened } = setup();
    p.lift = 40;
    p.dock(2000);
    expect(p.shift).toBeCloseTo(337.84, 6);
    expect(p.lift).toBe(0);
    p.openEditor('task');
    p.openEditor(null);
    expect(opened).toEqual([
      ['/editor.html#task', 'nibbo-editor'],
      ['/editor.html', 'nibbo-editor'],
    ]);
    expect(p.workspace()).toEqual({ left: 0, right: 800, top: 0, bottom: 500, active: null });
  });

  it('is lifted by a drag, thrown, bounces off the page edge and lands on the floor', () => {
    const { p } = setup();
    const lands: number[] = [];
    p.onLand = (speed) => lands.push(speed);
    p.abs = { x: 400, y: 400 };
    p.grab();
    // Up and to the left, quickly.
    for (let i = 1; i <= 10; i++) {
      p.abs = { x: 400 - i * 25, y: 400 - i * 22 };
      p.tick(1 / 60);
    }
    expect(p.lift).toBeCloseTo(220, 5);
    expect(p.vx).toBeLessThan(-1000);
    p.release(false);
    let bounced = false;
    for (let i = 0; i < 200 && p.falling; i++) {
      const before = p.vx;
      p.tick(1 / 60);
      if (p.falling && Math.sign(before) !== Math.sign(p.vx)) {
        bounced = true;
        expect(p.vx).toBeCloseTo(-0.5 * before, 5);
      }
    }
    expect(bounced).toBe(true);
    expect([p.lift, p.falling]).toEqual([0, false]);
    expect(lands).toHaveLength(1);
    expect(lands[0]).toBeGreaterThan(300);
  });

  it('goes back where it stood after a tap', () => {
    const { p } = setup();
    p.walk(50);
    p.abs = { x: 450, y: 400 };
    p.grab();
    p.abs = { x: 453, y: 398 };
    p.tick(1 / 60);
    p.release(true);
    expect([p.shift, p.lift, p.falling, p.held]).toEqual([50, 0, false, false]);
  });
});

