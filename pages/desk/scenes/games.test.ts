import { describe, expect, it } from 'vitest';
import { todayKey } from '../../shared';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { SceneRig } from '../testing/sceneRig';
import { petStep } from '../pet/step';
import { ballUnit, newBall, stepBall, tapBall } from './ball';
import { jarFill, jarLabel, jarShow, milestoneLine } from './jar';
import { leafToday } from './leaf';
import type { StorageLike } from '../../shared';

function pet(seed: number, o: { store?: StorageLike; at?: number; reduced?: boolean } = {}) {
  const clock = new FakeClock(o.at ?? new Date(2024, 2, 4, 10, 0).getTime());
  const rig = new SceneRig();
  const store = o.store ?? new MemoryStorage();
  const t = createTestPet({
    clock,
    random: seededRandom(seed),
    store,
    deps: { pet: () => rig, ...(o.reduced ? { reduceMotion: () => true } : {}) },
  });
  const run = (seconds: number, each?: () => void) => {
    for (let i = 0; i < seconds * 20; i++) {
      clock.advance(50);
      petStep(t.b, 0.05, clock.now() / 1000);
      // Keep the owner about, far off, so the pet stays awake and alone.
      if (t.b.state.still > 20) t.P.pointNear(1500, -300);
      each?.();
    }
  };
  return { ...t, clock, rig, store, run };
}

describe('ball motion', () => {
  const unit = ballUnit(1);

  it('bounces back from an end of the range at half speed', () => {
    for (const [x, vx] of [
      [1799, 200],
      [101, -200],
    ] as const) {
      const b = newBall(x);
      b.vx = vx;
      stepBall(b, 0.02, 100, 1800, unit);
      expect(b.x).toBe(vx > 0 ? 1800 : 100);
      expect(b.vx).toBeCloseTo((-vx * Math.exp(-1.5 * 0.02)) / 2, 6);
    }
  });

  it('a tap rolls it toward the pet and up, not up with reduced motion; it falls back and comes to rest', () => {
    const b = newBall(1000);
    tapBall(b, 900, unit, false);
    expect(b.vx).toBeCloseTo(-1.65 * unit);
    expect(b.vy).toBe(3.55);
    let top = 0;
    for (let i = 0; i < 200; i++) {
      stepBall(b, 0.02, 100, 1800, unit);
      top = Math.max(top, b.y);
    }
    expect(top).toBeGreaterThan(0.7);
    expect(b.y).toBe(0.18);
    expect(b.vy).toBe(0);
    expect(b.x).toBeLessThan(1000);
    const still = newBall(800);
    tapBall(still, 900, unit, true);
    expect(still.vx).toBeGreaterThan(0);
    expect(still.vy).toBe(0);
  });

  it('the game kicks the ball on a tap, bats it away and puts it away at the end', () => {
    for (const reduced of [false, true]) {
      const { b, rig, run, P } = pet(3, { reduced });
      // The owner taps the ball once, early on.
      let tapped = false;
      b.ctx.takeBallTap = () => {
        if (tapped || b.life.clock < 0.5) return false;
        tapped = true;
        return true;
      };
      expect(b.life.start('ball')).toBe(true);
      let top = 0;
      let batted = 0;
      let drawnSide = 0;
      let prevQuirk: string | null = null;
      run(60, () => {
        top = Math.max(top, rig.props.get('ball')?.position.y ?? 0);
        if (b.life.scene === 'ball' && b.ballX !== null) drawnSide = Math.sign(b.ballX);
        if (b.state.quirk === 'bat' && prevQuirk !== 'bat') batted++;
        prevQuirk = b.state.quirk;
      });
      expect(tapped).toBe(true);
      expect(batted).toBeGreaterThanOrEqual(3);
      expect(batted).toBeLessThanOrEqual(5);
      expect(drawnSide).not.toBe(0);
      if (reduced) expect(top).toBe(0.18);
      else expect(top).toBeGreaterThan(0.7);
      expect(b.life.scene).not.toBe('ball');
      expect([...rig.shown]).toEqual([]);
      expect(b.ballX).toBeNull();
      expect(P.x).toBeGreaterThanOrEqual(P.lo);
      expect(P.x).toBeLessThanOrEqual(P.hi);
    }
  });
});

describe('the butterfly', () => {
  it('flies in, lands on the pet, flies off and is put away; a tap perches it and the scene waits', () => {
    const { b, rig, run } = pet(7);
    expect(b.life.start('butterfly')).toBe(true);
    run(0.05);
    const bf = rig.props.get('butterfly')!;
    expect(rig.shown.has('butterfly')).toBe(true);
    expect(Math.abs(bf.position.x)).toBeCloseTo(2.6);
    run(3);
    expect(b.state.look).not.toBeNull();
    // A tap: the scene holds while the butterfly sits on the pet.
    b.perchT = 2.35;
    const moodT = b.state.moodT;
    const to = { ...bf.to };
    run(2);
    expect(bf.perch).toBeGreaterThan(0);
    expect(bf.to).toEqual(to);
    expect(b.state.moodT).toBeLessThan(moodT);
    run(0.5);
    expect(bf.perch).toBe(0);
    let landed = false;
    run(40, () => {
      landed ||= bf.landed;
    });
    expect(landed).toBe(true);
    expect(b.life.scene).not.toBe('butterfly');
    expect([...rig.shown]).toEqual([]);
    expect(bf.landed).toBe(false);
    expect(b.state.look).toBeNull();
    expect(b.state.act).toBe('idle');
  });
});

describe('the memory jar', () => {
  it('reads what it is asked to show', () => {
    const cases: Array<[unknown, string, string]> = [
      [undefined, 'today', 'TODAY'],
      ['all', 'all', 'ALL TIME'],
      [{ kind: 'hug', n: 100 }, 'milestone', 'HUGS'],
      [{ kind: 'days', n: 10 }, 'milestone', 'DAYS SINCE THE JAR BEGAN'],
      [{ hug: 2, night: 1 }, 'shared', 'OUR JAR'],
      [{ kind: 'nonsense', n: 10 }, 'today', 'TODAY'],
      [{ hug: -1, gift: 1.5 }, 'today', 'TODAY'],
      ['week', 'today', 'TODAY'],
    ];
    for (const [arg, what, label] of cases) {
      const show = jarShow(arg);
      expect(show.what).toBe(what);
      expect(jarLabel(show)).toBe(label);
    }
    expect(milestoneLine('hug', 1000)).toBe(`${(1000).toLocaleString()} hugs ♥`);
  });

  it('fills the jar with the period asked for and shows the total or the milestone', () => {
    const counts = (p: 'today' | 'all'): Record<string, number> => (p === 'today' ? { pat: 3, water: 1 } : { pat: 40, water: 5, hug: 2 });
    expect(jarFill(jarShow(undefined), counts)).toEqual({ counts: { pat: 3, water: 1 }, shown: 4 });
    expect(jarFill(jarShow('all'), counts)).toEqual({ counts: { pat: 40, water: 5, hug: 2 }, shown: 47 });
    expect(jarFill(jarShow({ kind: 'days', n: 100 }), counts)).toEqual({ counts: { pat: 40, water: 5, hug: 2, days: 100 }, shown: 100 });
    expect(jarFill(jarShow({ kind: 'pat', n: 10 }), counts).shown).toBe(10);
    expect(jarFill(jarShow({ hug: 2, gift: 1 }), counts)).toEqual({ counts: { hug: 2, gift: 1 }, shown: 3 });
  });

  it('holds the jar with the face picture, crowns a milestone and ends on time', () => {
    const { b, rig, run } = pet(9);
    b.mem.bump('pats', 4);
    b.life.start('jar');
    run(0.05);
    expect(rig.jar).toEqual({ pat: 4 });
    expect(b.picture).toEqual({ name: 'jar', arg: { count: 4, label: 'TODAY' } });
    let lasted = 0.05;
    run(8, () => {
      if (b.life.scene === 'jar') lasted += 0.05;
    });
    expect(lasted).toBeGreaterThan(5.3);
    expect(lasted).toBeLessThan(5.7);
    expect([...rig.shown]).toEqual([]);
    expect(b.picture).toBeNull();

    const said: string[] = [];
    b.ctx.say = (text) => {
      said.push(text);
      return true;
    };
    rig.emitted.length = 0;
    b.life.start('jar', { kind: 'hug', n: 100 });
    run(0.05);
    expect(b.state.crownT).toBe(14);
    expect(b.picture?.arg).toEqual({ count: 100, label: 'HUGS' });
    lasted = 0.05;
    run(6, () => {
      if (b.life.scene === 'jar') lasted += 0.05;
    });
    expect(lasted).toBeGreaterThan(3.8);
    expect(lasted).toBeLessThan(4.2);
    expect(said).toEqual([`100 hugs ♥`]);
    expect(rig.emitted).toEqual(['star', 'heart', 'spark', 'star', 'heart', 'spark', 'star']);
    expect([...rig.shown]).toEqual([]);

    rig.emitted.length = 0;
    b.life.start('jar', { hug: 3 });
    run(7);
    expect(rig.emitted).toEqual(['heart', 'star', 'heart']);
  });
});

describe('the new leaf', () => {
  it('grows today, comes back after a reload today and is gone tomorrow', () => {
    const at = new Date(2024, 2, 4, 10, 0).getTime();
    const first = pet(11, { at });
    first.b.life.start('leaf');
    first.run(0.05);
    expect(first.rig.leafOn).toBe(true);
    first.run(6);
    expect(first.b.life.scene).not.toBe('leaf');
    expect([...first.rig.shown]).toEqual([]);
    expect(first.b.stored['leaf']).toBe(todayKey(at));

    // A reload later the same day reads the stored state afresh.
    const again = pet(12, { at: at + 8 * 3600_000, store: first.store });
    expect(again.b.stored['leaf']).toBe(todayKey(at));
    again.run(1.5);
    expect(again.rig.leafOn).toBe(true);
    // Past midnight the running page takes it away.
    again.clock.advance(6 * 3600_000);
    again.run(1.5);
    expect(again.rig.leafOn).toBe(false);
  });

  it('is today only', () => {
    const at = new Date(2024, 2, 4, 23, 59).getTime();
    expect(leafToday(todayKey(at), at)).toBe(true);
    expect(leafToday(todayKey(at), at + 60_000)).toBe(false);
    expect(leafToday('', at)).toBe(false);
    expect(leafToday(undefined, at)).toBe(false);
  });
});
