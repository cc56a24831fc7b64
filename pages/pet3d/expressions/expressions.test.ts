import { describe, expect, it } from 'vitest';
import { scriptedRandom, seededRandom } from '../../../tests/support';
import { BLINK_SECONDS, blink, newBlinkState } from './blink';
import { calmPose } from './calm';
import { expressionsMoodPose } from './moodPose';
import { ExpressionsPose } from './pose';
import { applyPoseFrame, createPoseFrame, newPoseInput, newPoseMotion, posePet } from './posePipeline';
import { fakePosablePet } from '../testing/posablePet';
import { newPose } from '../rig/poseRecord';

describe('blink', () => {
  it('closes fully between phase 0.33 and 0.46 of its 0.21 s', () => {
    const s = newBlinkState();
    expect(blink(s, 2, scriptedRandom(0.5))).toBe(1);
    expect(s.blinkPhase).toBe(0);
    const curve: [number, number][] = [];
    for (let i = 0; i < 20; i++) {
      const o = blink(s, BLINK_SECONDS / 25, scriptedRandom(0.5));
      curve.push([s.blinkPhase, o]);
    }
    for (const [phase, o] of curve) {
      if (phase >= 0.33 && phase <= 0.46) expect(o).toBe(0);
      if (phase > 0 && phase < 0.33) expect(o).toBeGreaterThan(0);
    }
  });

  it('schedules blinks 2 to 6 s apart with occasional doubles', () => {
    const s = newBlinkState();
    const rnd = seededRandom(7);
    const gaps: number[] = [];
    let t = 0;
    let last = -1;
    let wasOpen = true;
    for (let i = 0; i < 60 * 60 * 10; i++) {
      t += 1 / 60;
      blink(s, 1 / 60, rnd);
      const blinking = s.blinkPhase >= 0;
      if (blinking && wasOpen) {
        if (last >= 0) gaps.push(t - last);
        last = t;
      }
      wasOpen = !blinking;
    }
    const doubles = gaps.filter((g) => g < 1);
    const singles = gaps.filter((g) => g >= 1);
    expect(doubles.length).toBeGreaterThan(0);
    expect(doubles.length / gaps.length).toBeGreaterThan(0.08);
    expect(doubles.length / gaps.length).toBeLessThan(0.25);
    for (const g of doubles) expect(g).toBeCloseTo(BLINK_SECONDS + 0.16, 1);
    for (const g of singles) {
      expect(g).toBeGreaterThanOrEqual(2 + BLINK_SECONDS - 0.02);
      expect(g).toBeLessThanOrEqual(6 + BLINK_SECONDS + 0.02);
    }
  });
});

describe('calmPose and mood offsets', () => {
  it('damps motion in place and leaves attention and arms alone', () => {
    const p = Object.assign(newPose(), { spin: 3, flick: 1, squish: 0.1, sway: 1, bounce: 1, yaw: 1, roll: 1, pitch: 1, stamp: 1, ears: 1, attn: 0.4, armL: 1.2, fwdR: 0.5 });
    calmPose(p);
    expect(p).toMatchObject({ spin: 0, flick: 0, squish: 0, sway: 0.22, bounce: 0.15, yaw: 0.5, roll: 0.5, pitch: 0.6, stamp: 0.35, ears: 0.5, attn: 0.4, armL: 1.2, fwdR: 0.5 });
  });

  it('looks up the offsets per mood, nothing for others', () => {
    expect(expressionsMoodPose('worried')).toEqual({ pitch: 0.15, ears: 0.52, tailLift: 0, curl: 0.46 });
    expect(expressionsMoodPose('furious').ears).toBe(0.94);
    expect(expressionsMoodPose('happy')).toEqual({ pitch: 0, ears: 0, tailLift: 0, curl: 0 });
    expect(expressionsMoodPose('toString')).toEqual({ pitch: 0, ears: 0, tailLift: 0, curl: 0 });
  });
});

describe('basic pose application', () => {
  it('hops with a clip, lands with a squash and keeps volume while squashed', () => {
    const ep = new ExpressionsPose({ random: seededRandom(1) });
    const { pet } = fakePosablePet();
    ep.play('cheer');
    let peak = 0;
    let landed = false;
    for (let i = 0; i < 120; i++) {
      const p = ep.record(1 / 60, pet, false);
      ep.apply(pet, p, { t: i / 60, dt: 1 / 60, mood: 'joy', lookX: 0, lookY: 0, reduced: false });
      peak = Math.max(peak, pet.rig.position.y);
      if (ep.motion.hopY === 0 && ep.motion.squashVelocity < 0) landed = true;
    }
    expect(peak).toBeGreaterThan(0.5);
    expect(landed).toBe(true);
    const s = pet.rig.scale as unknown as { x: number; y: number };
    expect(s.x * s.x * (s.y - 0.015 * Math.sin(2.2 * (119 / 60)))).toBeCloseTo(1, 6);
  });

  it('fills the rig record from the page and the mood', () => {
    const ep = new ExpressionsPose();
    const { pet, calls } = fakePosablePet();
    const p = Object.assign(newPose(), { stamp: 0.5, ears: 0.1 });
    ep.apply(pet, p, { t: 0, dt: 1, mood: 'furious', lookX: 1, lookY: 0, reduced: true, sit: 1 });
    const sent = calls.poses[0]!;
    expect(sent).toMatchObject({ stepR: -0.5, ears: expect.closeTo(1.04, 6), wag: 0, sit: 1, curl: 0 });
    expect(sent.armL).toBeCloseTo(0.3, 6);
    expect(calls.lights[0]).toMatchObject({ furious: true });
    expect(ep.motion.lookX).toBeCloseTo(1 - Math.exp(-7), 6);
  });

  it('stills the dizzy spiral under reduced motion', () => {
    const ep = new ExpressionsPose();
    const { pet, calls } = fakePosablePet();
    ep.apply(pet, newPose(), { t: 5, dt: 0.016, mood: 'dizzy', lookX: 0, lookY: 0, reduced: true });
    ep.apply(pet, newPose(), { t: 5, dt: 0.016, mood: 'dizzy', lookX: 0, lookY: 0, reduced: false });
    expect(calls.faces.map((a) => a[4])).toEqual([0, 5]);
  });

  it('shows the cushion and the duet as the frame asks, telling the rig only of changes', () => {
    const { pet, calls } = fakePosablePet();
    const f = createPoseFrame();
    const frame = (cushion: boolean, duet: boolean) => {
      f.cushion = cushion;
      f.duet = duet;
      applyPoseFrame(pet, f, 0.016, 1, false);
    };
    frame(false, false);
    frame(true, false);
    frame(true, false);
    frame(true, true);
    frame(false, false);
    expect(calls.shown).toEqual([['cushion', true], ['duet', true], ['cushion', false], ['duet', false]]);
    expect(calls.lights.at(-2)).toMatchObject({ together: true });
    // A page that shows props itself keeps them.
    const own = fakePosablePet();
    f.cushion = true;
    applyPoseFrame(own.pet, f, 0.016, 1, false, { screen: false, props: false });
    expect(own.calls.shown).toEqual([]);
  });

  it('under reduced motion scales the hop and the bob, not the already calmed bounce', () => {
    const m = newPoseMotion();
    const f = createPoseFrame();
    const i = Object.assign(newPoseInput(), { dt: 0.016, time: 1, reduced: true });
    const rec = Object.assign(newPose(), { bounce: 0.3 });
    calmPose(rec);
    posePet(m, rec, i, f, () => 0.5);
    expect(f.rigY).toBeCloseTo(0.045, 9);
    m.hopY = 1;
    i.bob = 0.05;
    posePet(m, Object.assign(newPose(), { bounce: 0.045 }), i, f, () => 0.5);
    expect(f.rigY).toBeCloseTo(0.045 + (m.hopY + 0.05) * 0.17, 9);
  });

  it('reads the resting motions on the ambient beat, all in the same frames, and keeps a heartbeat on its own time', () => {
    const { pet, calls } = fakePosablePet();
    const m = newPoseMotion();
    const f = createPoseFrame();
    const i = Object.assign(newPoseInput(), { dt: 1 / 6, ambientHz: 3 });
    const seen: [number, number, number][] = [];
    for (let k = 0; k < 12; k++) {
      i.time = 10 + k / 6;
      posePet(m, newPose(), i, f, () => 0.5);
      applyPoseFrame(pet, f, i.dt, i.time, false);
      seen.push([f.scaleY, f.rec.wag, calls.lightTimes.at(-1)!]);
    }
    // Every value changes on the same frames, every other one.
    const changes = seen.map((s, k) => (k === 0 ? [true, true, true] : s.map((v, j) => v !== seen[k - 1]![j])));
    for (const c of changes) expect(new Set(c).size).toBe(1);
    expect(changes.filter((c) => c[0]).length).toBe(6);
    i.ambientHz = 0;
    posePet(m, newPose(), i, f, () => 0.5);
    expect(f.scaleY).toBeCloseTo(1 + 0.015 * Math.sin(2.2 * i.time), 6);
    f.lightPulse = 1;
    f.ambientLag = 0.2;
    applyPoseFrame(pet, f, i.dt, i.time, false);
    expect(calls.lightTimes.at(-1)).toBe(i.time);
  });

  it('sets the body height before posing, so the shadow follows this frame', () => {
    const { pet } = fakePosablePet();
    const heights: number[] = [];
    pet.pose = () => void heights.push(pet.rig.position.y);
    const f = createPoseFrame();
    f.rigY = 0.8;
    applyPoseFrame(pet, f, 0.016, 1, false);
    expect(heights).toEqual([0.8]);
  });
});
