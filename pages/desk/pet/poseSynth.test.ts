import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { petStep } from './step';
import { hop } from './state';
import { ExpressionsPose, newPoseMotion, type PoseFrame } from '../../pet3d';
import { fakePosablePet } from '../../pet3d/testing/posablePet';

const HZ = 60;
const DT = 1 / HZ;

function restingPet(opts: { reduced?: boolean } = {}) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  // No scenes: the pet stays where it is.
  const t = createTestPet({
    clock,
    random: seededRandom(21),
    store: new MemoryStorage(),
    deps: { scenes: {}, reduceMotion: () => opts.reduced === true },
  });
  let time = 1;
  const frames = (n: number, each?: (moving: boolean) => void) => {
    let moving = false;
    for (let i = 0; i < n; i++) {
      clock.advance(DT * 1000);
      time += DT;
      moving = petStep(t.b, DT, time);
      each?.(moving);
    }
    return moving;
  };
  return { ...t, frames };
}

describe('pose synthesis', () => {
  it('reports a settled pet as still: every stir of gaze, blink or antenna settles within a second', () => {
    const { frames } = restingPet();
    frames(HZ * 10);
    let still = 0;
    let run = 0;
    let longest = 0;
    frames(HZ * 30, (moving) => {
      if (moving) longest = Math.max(longest, ++run);
      else {
        run = 0;
        still++;
      }
    });
    expect(still / (HZ * 30)).toBeGreaterThan(0.6);
    expect(longest / HZ).toBeLessThan(1.2);
  });

  it('lands a hop of velocity 3.2 after about 0.46 s and settles its landing squash', () => {
    const { b, frames } = restingPet();
    frames(HZ * 5);
    hop(b.state, 3.2);
    let airborne = 0;
    let landedSqV = 0;
    for (let i = 0; i < HZ * 2 && (b.state.hopY > 0 || i === 0); i++) {
      frames(1);
      airborne += DT;
      landedSqV = b.state.squashVelocity;
    }
    expect(airborne).toBeGreaterThan(0.43);
    expect(airborne).toBeLessThan(0.49);
    expect(landedSqV).toBeLessThan(-1);
    frames(HZ * 2);
    expect(Math.abs(b.state.squashVelocity)).toBeLessThan(0.2);
    expect(Math.abs(b.state.squash - 1)).toBeLessThan(0.01);
  });

  it('swings a carried pet against its motion, by at most 0.6', () => {
    const { b, P, frames } = restingPet();
    b.setAct('held');
    P.held = true;
    P.vx = 4000;
    frames(HZ * 3);
    expect(b.state.swing).toBeLessThan(-0.59);
    expect(b.state.swing).toBeGreaterThanOrEqual(-0.6);
    expect(b.pose.rigRoll).toBeLessThan(0);
    expect(b.pose.shadow).toBe(false);
    P.vx = -900;
    frames(HZ * 3);
    expect(b.state.swing).toBeCloseTo(0.5, 2);
  });

  it('follows the cursor with its eyes, clamped, unless turned away', () => {
    const { b, P, frames } = restingPet();
    // A long spell of attention to the cursor.
    b.state.caring = true;
    b.state.careT = 1000;
    P.pointNear(4000, 3000);
    frames(HZ * 2);
    expect(b.state.lookX).toBeGreaterThan(0.9);
    expect(b.state.lookX).toBeLessThanOrEqual(1);
    expect(b.state.lookY).toBeLessThanOrEqual(1);

    b.state.want.turn = 1.6;
    P.pointNear(4000, 0);
    frames(HZ * 3);
    expect(Math.abs(b.state.now.turn)).toBeGreaterThan(1.2);
    expect(b.state.lookX).toBeLessThanOrEqual(0.6);
  });

  it('under reduced motion a sleeping pet reports still, does not breathe and its antenna stays put', () => {
    const { b, frames } = restingPet({ reduced: true });
    b.sleep(600);
    frames(HZ * 5);
    const sy = b.pose.scaleY;
    let moving = 0;
    frames(HZ * 5, (m) => void (m && moving++));
    expect(moving).toBe(0);
    expect(b.pose.scaleY).toBeCloseTo(sy, 6);
    expect(b.pose.antennaZ).toBe(0);
  });


  it('tells the slow resting motions from the rest: a sleeper that has lain down only breathes, a blink or a new act is more', () => {
    const awake = restingPet();
    awake.frames(HZ * 10);
    let glancing = 0;
    awake.frames(HZ * 30, (m) => {
      // The eyes wander and blink; only a blink is quick.
      if (m && !awake.b.restless) glancing++;
      expect(awake.b.restless).toBe(awake.b.state.blinkPhase >= 0);
    });
    expect(glancing).toBeGreaterThan(HZ);

    const { b, frames } = restingPet();
    b.sleep(600);
    let restless = 0;
    let moving = 0;
    // Lying down is more than breathing.
    frames(HZ * 0.2, () => void (b.restless && restless++));
    expect(restless).toBeGreaterThan(0);
    frames(HZ * 5);
    restless = 0;
    frames(HZ * 10, (m) => {
      if (m) moving++;
      if (b.restless) restless++;
    });
    // It breathes and its "z"s rise all along, and nothing else moves.
    expect(moving).toBe(HZ * 10);
    expect(restless).toBe(0);
    b.setAct('idle');
    frames(1);
    expect(b.restless).toBe(true);
  });
  it('walks with swinging arms and stepping legs, leaning into its direction', () => {
    const { b, P, frames } = restingPet();
    b.state.walk = 200;
    b.state.pace = 60;
    let maxStep = 0;
    frames(HZ, () => (maxStep = Math.max(maxStep, Math.abs(b.pose.rec.stepL))));
    expect(P.x).toBeGreaterThan(900 + 55);
    expect(maxStep).toBeGreaterThan(0.4);
    expect(b.state.facing).toBeGreaterThan(0.6);
    expect(b.pose.rigYaw).toBeGreaterThan(0.6);
  });

  it('bats a ball on its left with the left paw', () => {
    const { b, frames } = restingPet();
    b.ballX = -0.8;
    expect(b.quirk('bat')).toBeCloseTo(0.73);
    frames(Math.round(HZ * 0.4));
    expect(b.state.fwdL).toBeGreaterThan(0.3);
    expect(b.state.fwdR).toBeLessThan(0.1);
    b.ballX = 0.8;
    b.quirk('bat');
    frames(Math.round(HZ * 0.4));
    expect(b.state.fwdR).toBeGreaterThan(0.3);
  });

  it('starts the heartbeat duet once both hearts beat, in love and glowing', () => {
    const { b, frames } = restingPet();
    const sparks: unknown[] = [];
    b.ctx.emit = (sym, o) => void (sym === 'spark' && sparks.push(o));
    b.state.beat = true;
    frames(3);
    expect(b.pose.duet).toBe(false);
    b.state.beating = true;
    frames(3);
    expect(b.pose.duet).toBe(true);
    expect(b.state.mood).toBe('love');
    expect(b.pose.lightPulse).toBe(1);
    expect(sparks).toEqual([{ x: -0.78, y: 2.8 }, { x: 0.78, y: 2.8 }]);
    b.state.dnd = true;
    frames(1);
    expect(b.pose.duet).toBe(false);
  });

  it('poses the pet exactly as the development view does for the same clip, time and state', () => {
    const { b, frames } = restingPet();
    frames(HZ * 3);
    // Nothing chosen at random while the clip plays: no blink, ear flick, new gaze or spell of attention.
    Object.assign(b.state, { blinkIn: 100, earFlickIn: 100, idleLookIn: 100, careT: 100, caring: false, care: 0 });
    const view = new ExpressionsPose({ gazeRate: 5 });
    for (const key of Object.keys(newPoseMotion()) as (keyof ReturnType<typeof newPoseMotion>)[]) view.motion[key] = b.state[key];
    const { pet } = fakePosablePet();
    const body = (f: PoseFrame) => ({ ...f, rec: { ...f.rec }, faceAnimates: false, fxAlive: false });
    let time = 10;
    expect(b.quirk('cheer')).toBeGreaterThan(0);
    view.play('cheer');
    for (let i = 0; i < HZ * 1.5; i++) {
      time += DT;
      petStep(b, DT, time);
      const rec = view.record(DT, pet, false);
      view.apply(pet, rec, { t: time, dt: DT, mood: b.state.mood, lookX: b.state.idleLookX, lookY: b.state.idleLookY, reduced: false });
      expect(body(view.frame)).toEqual(body(b.pose));
    }
    expect(b.state.hopY + view.motion.hopY).toBe(0);
  });
});
