import { describe, expect, it } from 'vitest';
import { createDeskFrame, type DeskFrameDeps } from './deskFrame';
import type { FrameFacts, FrameFlags } from './flags';
import { frameFlags } from './flags';
import { ASLEEP_BEAT_HZ, REST_QUICK_HZ, SETTLED_BEAT_HZ } from './restBeat';

const calmIdle: FrameFacts = {
  moving: false,
  restless: false,
  held: false,
  falling: false,
  over: false,
  directT: 0,
  menuOpen: false,
  visitor: false,
  small: false,
  act: 'idle',
  scene: '',
  typingWanted: false,
  walking: false,
  quirk: false,
  facePicture: null,
  offer: null,
  sealedWhisper: false,
  reduced: false,
  still: 5,
};

/** A scene runs. */
const busy: FrameFacts = { ...calmIdle, moving: true, restless: true, scene: 'explore' };
/** Asleep: breathing and the "z"s move, nothing else. */
const asleep: FrameFacts = { ...calmIdle, act: 'sleep', moving: true };

interface Rig {
  deps: DeskFrameDeps;
  steps: { time: number; dt: number }[];
  renders: number[];
  /** Whether each drawing was asked for (drawn whole). */
  dues: boolean[];
  ticks: { dt: number; hz: number }[];
  flags: FrameFlags[];
  set(p: Partial<typeof state>): void;
}

const state = {
  parked: false,
  visible: true,
  noticeOnly: false,
  hiddenPet: false,
  lite: false,
  rate: 8,
  unchanged: false,
  facts: calmIdle,
  time: 0,
};

function rig(initial: Partial<typeof state> = {}): Rig {
  const s = { ...state, ...initial };
  const r: Rig = {
    steps: [],
    renders: [],
    dues: [],
    ticks: [],
    flags: [],
    set: (p) => Object.assign(s, p),
    deps: {
      parked: () => s.parked,
      visible: () => s.visible,
      noticeOnly: () => s.noticeOnly,
      showNotes: () => undefined,
      tickPlacement: (dt, hz) => r.ticks.push({ dt, hz }),
      step: (time, dt) => {
        r.steps.push({ time, dt });
        return s.facts.moving;
      },
      hiddenPet: () => s.hiddenPet,
      facts: () => s.facts,
      rate: (f) => {
        r.flags.push(f);
        return s.rate;
      },
      lite: () => s.lite,
      unchanged: () => s.unchanged,
      render: (due) => {
        r.renders.push(s.time);
        r.dues.push(due);
      },
    },
  };
  return r;
}

/**
 * Drives a frame function the way the frame scheduler does: animation frames
 * at 60 Hz, the next call at the first frame no more than 4 ms before the due
 * time, stopping when the function returns nothing.
 */
function drive(r: Rig, frame: (t: number, dt: number) => number | undefined, untilMs: number): number[] {
  const times: number[] = [];
  let t = 1000;
  let last: number | null = null;
  while (t < untilMs) {
    r.set({ time: t });
    const dt = last === null ? 1 / 60 : (t - last) / 1000;
    last = t;
    times.push(t);
    const delay = frame(t, dt);
    if (delay === undefined) break;
    const due = t + delay;
    do t += 1000 / 60; while (t < due - 4);
  }
  return times;
}

function gaps(times: number[]): number[] {
  return times.slice(1).map((t, i) => t - times[i]!);
}

describe('frame callback', () => {
  it.each([
    // rate (fps), expected delay to the next step (ms)
    [60, 1000 / 60],
    [12, 1000 / 12],
    [5, 200],
    [4, 125],
    [2, 500 / 3],
    [1, 200],
  ])('at %i fps it comes back in %f ms, never more than 200 ms', (rate, delay) => {
    const r = rig({ rate, facts: busy });
    const f = createDeskFrame(r.deps);
    expect(f.frame(1000, 0.016)).toBeCloseTo(delay, 6);
    const times = drive(r, f.frame, 20_000);
    for (const g of gaps(times)) expect(g).toBeLessThanOrEqual(200 + 1000 / 60);
  });

  it('renders every frame at normal rates and once per frame interval below 5 fps', () => {
    const quick = rig({ rate: 12, facts: busy });
    const f1 = createDeskFrame(quick.deps);
    drive(quick, f1.frame, 3000);
    expect(quick.renders.length).toBe(quick.steps.length);

    const slow = rig({ rate: 2, facts: busy });
    const f2 = createDeskFrame(slow.deps);
    drive(slow, f2.frame, 11_000);
    // Steps every ~167 ms, drawings every ~500 ms.
    expect(slow.steps.length).toBeGreaterThan(55);
    expect(slow.renders.length).toBeGreaterThanOrEqual(19);
    expect(slow.renders.length).toBeLessThanOrEqual(21);
  });

  it('draws a settled lite pet once a second and nothing in between', () => {
    const r = rig({ rate: 5, lite: true });
    const f = createDeskFrame(r.deps);
    drive(r, f.frame, 11_000);
    expect(r.flags.at(-1)!.settled).toBe(true);
    const renderGaps = gaps(r.renders);
    expect(r.renders.length).toBeGreaterThanOrEqual(9);
    for (const g of renderGaps) expect(g).toBeGreaterThanOrEqual(996);
    // A change marked as due is drawn at the very next frame.
    const before = r.renders.length;
    f.markRenderDue();
    r.set({ time: 11_050 });
    f.frame(11_050, 0.05);
    expect(r.renders.length).toBe(before + 1);
  });

  it('skips a frame that would show nothing new, and draws one asked for whole', () => {
    const r = rig({ rate: 12, facts: busy, unchanged: true });
    const f = createDeskFrame(r.deps);
    drive(r, f.frame, 2000);
    // The first frame is asked for; the rest would put the same picture on screen.
    expect(r.dues).toEqual([true]);
    f.markRenderDue();
    r.set({ time: 2050 });
    f.frame(2050, 0.05);
    r.set({ unchanged: false, time: 2150 });
    f.frame(2150, 0.1);
    expect(r.dues).toEqual([true, true, false]);
  });

  describe('at rest, on the beat', () => {
    it.each<[string, FrameFacts, number, number]>([
      // name, facts, frame rate, beats per second
      ['asleep', asleep, 6, ASLEEP_BEAT_HZ],
      ['asleep in lite mode', asleep, 5, ASLEEP_BEAT_HZ],
      ['settled', calmIdle, 6, SETTLED_BEAT_HZ],
      ['settled, where a GPU gets 8 frames a second', calmIdle, 8, SETTLED_BEAT_HZ],
    ])('%s: draws at the first step of each beat only, and steps at least every 200 ms', (_name, facts, rate, hz) => {
      const r = rig({ rate, facts });
      const f = createDeskFrame(r.deps);
      const times = drive(r, f.frame, 21_000);
      const drawn = r.renders.slice(1);
      // 20 s: one drawing a beat (the first frame is asked for).
      expect(drawn.length).toBeGreaterThanOrEqual(20 * hz - 1);
      expect(drawn.length).toBeLessThanOrEqual(20 * hz + 1);
      const period = 1000 / hz;
      // The step for a beat comes just after it begins (within one animation frame).
      for (const t of drawn) expect(t % period).toBeLessThan(5 + 1000 / 60 + 1e-6);
      expect(new Set(drawn.map((t) => Math.floor(t / period))).size).toBe(drawn.length);
      for (const g of gaps(times)) expect(g).toBeLessThanOrEqual(200 + 1000 / 60);
      // Steps no more often than the rate's own or one a beat on top.
      expect(times.length / 20).toBeLessThanOrEqual(Math.max(rate, 1000 / 200) + hz + 0.5);
    });

    it('leaves a beat whose motion is under half a pixel for the next one, not for the next step', () => {
      const r = rig({ rate: 6, facts: asleep, unchanged: true });
      const f = createDeskFrame(r.deps);
      drive(r, f.frame, 2300);
      expect(r.dues).toEqual([true]);
      // The motion reaches half a pixel in the middle of the beat after 2 s.
      r.set({ unchanged: false });
      let t = 2300;
      for (; t < 2500; t += 160) {
        r.set({ time: t });
        f.frame(t, 0.16);
      }
      expect(r.renders).toEqual([1000]);
      r.set({ time: 2505 });
      f.frame(2505, 0.005);
      expect(r.renders).toEqual([1000, 2505]);
    });

    it('draws a blink at no more than twelve frames a second and returns to the beat after it', () => {
      const r = rig({ rate: 20, facts: { ...calmIdle, restless: true } });
      const f = createDeskFrame(r.deps);
      drive(r, f.frame, 3000);
      const blink = gaps(r.renders.slice(1));
      expect(blink.length).toBeGreaterThan(15);
      for (const g of blink) expect(g).toBeGreaterThanOrEqual(1000 / REST_QUICK_HZ - 4);
      // The first step at 20 frames a second past the cap.
      for (const g of blink) expect(g).toBeLessThanOrEqual(1000 / REST_QUICK_HZ + 1000 / 20 + 1);
      // Not at rest (a scene runs), the same motion draws at the frame rate.
      const busyRig = rig({ rate: 20, facts: busy });
      const g = createDeskFrame(busyRig.deps);
      drive(busyRig, g.frame, 3000);
      expect(busyRig.renders.length).toBe(busyRig.steps.length);
      const before = r.renders.length;
      r.set({ facts: calmIdle, rate: 6 });
      let t = 3000;
      while (t < 5000) {
        r.set({ time: t });
        const delay = f.frame(t, 0.1)!;
        t += Math.max(delay, 1000 / 60);
      }
      expect(r.renders.length - before).toBeLessThanOrEqual(2 * SETTLED_BEAT_HZ + 1);
    });

    it('draws a change asked for at once, even between beats', () => {
      const r = rig({ rate: 6, facts: asleep });
      const f = createDeskFrame(r.deps);
      drive(r, f.frame, 2100);
      const before = r.renders.length;
      f.markRenderDue();
      r.set({ time: 2200 });
      f.frame(2200, 0.1);
      expect(r.renders.length).toBe(before + 1);
      expect(r.dues.at(-1)).toBe(true);
    });
  });

  it('steps a tucked pet or a ghost five times a second without drawing', () => {
    const r = rig({ hiddenPet: true, rate: 30 });
    const f = createDeskFrame(r.deps);
    const times = drive(r, f.frame, 5000);
    expect(r.renders).toEqual([]);
    for (const g of gaps(times)) expect(g).toBeCloseTo(200, -1);
  });

  it('in notice-only mode only ticks the placement at 12 Hz and comes back in 85 ms', () => {
    const r = rig({ noticeOnly: true });
    const f = createDeskFrame(r.deps);
    expect(f.frame(1000, 5)).toBe(85);
    expect(r.steps).toEqual([]);
    expect(r.renders).toEqual([]);
    expect(r.ticks).toEqual([{ dt: 0.2, hz: 12 }]);
  });

  it('stops while parked or invisible', () => {
    for (const s of [{ parked: true }, { visible: false }]) {
      const r = rig(s);
      const f = createDeskFrame(r.deps);
      expect(f.frame(1000, 0.016)).toBeUndefined();
      expect(r.steps).toEqual([]);
    }
  });

  it('caps a step after a long pause at 0.2 s', () => {
    const r = rig();
    const f = createDeskFrame(r.deps);
    f.frame(1000, 37);
    f.frame(1100, -1);
    expect(r.steps.map((s) => s.dt)).toEqual([0.2, 0]);
  });
});

describe('frame flags', () => {
  it.each<[string, Partial<FrameFacts>, Partial<FrameFlags>]>([
    ['a still idle pet is settled', {}, { calm: true, quietEye: true, settled: true }],
    ['the cursor just moved', { still: 0.5 }, { settled: false }],
    ['the cursor is over it', { over: true }, { quietEye: false, settled: false }],
    ['a scene runs', { scene: 'explore' }, { settled: false }],
    ['something moves', { moving: true, restless: true }, { calm: false, settled: false }],
    ['an offer is held up', { offer: 'note' }, { settled: false }],
    ['a sealed whisper shows its mail', { offer: 'message', sealedWhisper: true, facePicture: 'mail' }, { settled: true }],
    ['asleep without reduced motion', { act: 'sleep' }, { settled: false }],
    ['asleep with reduced motion', { act: 'sleep', reduced: true }, { settled: true }],
    ['held', { held: true }, { dragging: true, quietEye: false }],
    ['only the eyes wander, on the rest beat', { moving: true }, { calm: true, settled: true, resting: true }],
    ['it blinks', { moving: true, restless: true }, { calm: false, settled: false, resting: true }],
    ['asleep and breathing', { act: 'sleep', moving: true }, { resting: true }],
    ['a quirk plays', { moving: true, restless: true, quirk: true }, { calm: false, resting: false }],
    ['walking', { moving: true, restless: true, walking: true }, { calm: false, resting: false }],
    ['a face-screen picture shows', { facePicture: 'clock' }, { resting: false }],
    [
      'typing in its corner',
      { small: true, scene: 'work', typingWanted: true },
      { typing: true, settled: false },
    ],
    ['typing needs the small layout', { scene: 'work', typingWanted: true }, { typing: false }],
  ])('%s', (_name, facts, expected) => {
    expect(frameFlags({ ...calmIdle, ...facts })).toMatchObject(expected);
  });
});
