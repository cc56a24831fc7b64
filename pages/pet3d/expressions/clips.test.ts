import { describe, expect, it } from 'vitest';
import { GESTURES as ACTION_GESTURES } from '../../shared';
import { GESTURES, SCENE_ONLY_CLIPS } from './clips';
import { E, S, W } from './clipsEnvelope';
import { ClipPlayer } from './clipsPlayer';
import { newPose } from '../rig/poseRecord';

const NEUTRAL = newPose();

describe('gesture clips', () => {
  it('has a clip for every gesture of the action list but walk and come, plus the scene-only ones', () => {
    const cardClips = ACTION_GESTURES.filter((g) => g !== 'walk' && g !== 'come');
    expect(Object.keys(GESTURES).sort()).toEqual([...cardClips, ...SCENE_ONLY_CLIPS].sort());
    expect(Object.keys(GESTURES)).toHaveLength(31);
  });

  it('starts and ends every clip near the neutral pose', () => {
    for (const [name, clip] of Object.entries(GESTURES)) {
      // "five" follows "highfive" and so begins with the hand already raised.
      for (const x of name === 'five' ? [0.9999] : [0, 0.9999]) {
        const p = newPose();
        clip.pose(x, p);
        for (const k of ['yaw', 'pitch', 'roll', 'armL', 'armR', 'fwdL', 'fwdR', 'sway', 'bounce', 'stamp', 'attn', 'clasp', 'ears', 'squish', 'palm', 'cheekL', 'cheekR', 'coverL', 'coverR', 'sip'] as const) {
          expect([name, x, k, p[k]]).toEqual([name, x, k, expect.closeTo(NEUTRAL[k], 2)]);
        }
      }
    }
  });

  it('reaches the documented peaks mid-clip', () => {
    const at = (name: string, x: number) => {
      const p = newPose();
      GESTURES[name]!.pose(x, p);
      return p;
    };
    expect(at('highfive', 0.5)).toMatchObject({ palm: 1, armR: 1.64, attn: expect.closeTo(0.21, 6) });
    expect(at('twirl', 0.87).spin).toBeCloseTo(2 * Math.PI, 6);
    expect(at('hug', 0.7)).toMatchObject({ clasp: 1, attn: expect.closeTo(0.22, 6) });
    expect(at('stomp', 0.25).stamp).toBeCloseTo(0.83, 6);
    expect(at('peek', 0.3).coverL).toBe(1);
    expect(at('sip', 0.5).sip).toBe(1);
  });

  it('computes the envelopes', () => {
    expect([S(0.5, 0, 1), S(-1, 0, 1), S(2, 0, 1)]).toEqual([0.5, 0, 1]);
    expect(E(0.5, 0, 0.2, 0.8, 1)).toBe(1);
    expect(W(0.5)).toBe(1);
    expect(W(0)).toBe(0);
  });
});

describe('clip player', () => {
  it('runs a clip for its duration and releases its symbol exactly once at emoteAt', () => {
    const player = new ClipPlayer();
    expect(player.play('blowkiss')).toBe(true);
    const emitted: [string, number][] = [];
    const dt = 1 / 60;
    let frames = 0;
    while (player.step(dt, newPose(), (s) => emitted.push([s, player.time]))) frames++;
    expect(emitted).toHaveLength(1);
    expect(emitted[0]![0]).toBe('heart');
    expect(emitted[0]![1]).toBeGreaterThanOrEqual(0.5 * 1.95);
    expect(emitted[0]![1] - dt).toBeLessThan(0.5 * 1.95);
    expect(Math.abs(frames - 1.95 / dt)).toBeLessThanOrEqual(1);
    expect(player.playing).toBeNull();
  });

  it('launches a hop only from the ground', () => {
    const player = new ClipPlayer();
    const ground = { hopY: 0, hopV: 0, squashVelocity: 0 };
    player.play('cheer', ground);
    expect(ground).toEqual({ hopY: 0, hopV: 4, squashVelocity: 2.5 });
    const air = { hopY: 0.4, hopV: 1, squashVelocity: 0 };
    player.play('hop', air);
    expect(air).toEqual({ hopY: 0.4, hopV: 1, squashVelocity: 0 });
    expect(player.play('walk')).toBe(false);
    expect(player.play('constructor')).toBe(false);
  });

  it('calms the pose under reduced motion but keeps the arms and attention', () => {
    const player = new ClipPlayer();
    player.play('twirl');
    const calm = newPose();
    player.step(0.6, calm, () => undefined, true);
    const wild = newPose();
    GESTURES.twirl!.pose(0.6 / 1.36, wild);
    expect(calm.spin).toBe(0);
    expect(calm.roll).toBeCloseTo(wild.roll * 0.5);
    expect(calm.bounce).toBeCloseTo(wild.bounce * 0.15);
    expect([calm.armL, calm.armR, calm.attn]).toEqual([wild.armL, wild.armR, wild.attn]);
  });
});
