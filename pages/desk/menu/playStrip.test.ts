import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { newStripTimer, stripAllowed, stripChanged, stripTick, type StripFacts, type StripSense } from './playStrip';

const DT = 0.01;

/** Runs frames of 10 ms for `seconds` and returns the changes with the time they came at (to a frame). */
function run(t = newStripTimer(), script: (time: number) => StripSense, seconds: number, from = 0) {
  const out: Array<[number, string]> = [];
  for (let i = 1; i * DT <= seconds + 1e-9; i++) {
    const time = from + i * DT;
    const c = stripTick(t, script(time), DT);
    if (c) {
      // Sums of frame times land a frame either side of the exact figure.
      out.push([Math.round(time * 50) / 50, c]);
      stripChanged(t, c === 'open');
    }
  }
  return { t, out };
}

const sense = (over: boolean, keep = false, allowed = true): StripSense => ({ allowed, over, keep });

describe('play strip timing', () => {
  it('opens after the cursor rests 0.45 s on the pet, not on a passing cursor', () => {
    expect(run(undefined, () => sense(true), 1).out).toEqual([[0.46, 'open']]);
    // Off the pet for a frame in between starts the rest again.
    expect(run(undefined, (t) => sense(t < 0.3 || t > 0.35), 1).out).toEqual([[0.8, 'open']]);
  });

  it('stays while the cursor is on the pet, near the strip or focus is inside; closes 0.78 s after leaving', () => {
    const { t } = run(undefined, () => sense(true), 0.5);
    expect(t.open).toBe(true);
    expect(run(t, (x) => sense(false, x < 2.5), 3, 0.5).out).toEqual([[3.28, 'close']]);
  });

  it('closes at once when no longer allowed, and waits 1 s before it may open again', () => {
    const { t } = run(undefined, () => sense(true), 0.5);
    const r = run(t, (x) => sense(true, false, x > 0.6), 2, 0.5);
    // Closed at once; the rest on the pet counts only once the second has passed.
    expect(r.out).toEqual([[0.52, 'close'], [1.96, 'open']]);
  });
});

describe('when the play strip may show', () => {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const pet = createTestPet({ clock, random: seededRandom(3), store: new MemoryStorage(), deps: { scenes: {} } });
  const free: StripFacts = { shortcuts: true, menuOpen: false, asking: false, small: false, waitingShown: false };

  it.each<[string, Partial<StripFacts>, (S: typeof pet.b.state) => void, boolean]>([
    ['a free idle pet', {}, () => {}, true],
    ['shortcuts off', { shortcuts: false }, () => {}, false],
    ['the menu open', { menuOpen: true }, () => {}, false],
    ['an asking bubble', { asking: true }, () => {}, false],
    ['small with the waiting button', { small: true, waitingShown: true }, () => {}, false],
    ['small without it', { small: true }, () => {}, true],
    ['an offer', {}, (S) => void (S.offer = { kind: 'rem' }), false],
    ['a quirk', {}, (S) => void (S.quirk = 'nod'), false],
    ['sulking', {}, (S) => void (S.sulk = 5), false],
    ['a cuddle', {}, (S) => void (S.cuddle = true), false],
    ['direct interaction', {}, (S) => void (S.directT = 1), false],
    ['do not disturb', {}, (S) => void (S.dnd = true), false],
    ['asleep', {}, (S) => void (S.act = 'sleep'), false],
  ])('%s', (_n, f, set, allowed) => {
    const S = pet.b.state;
    Object.assign(S, { offer: null, quirk: null, sulk: 0, cuddle: false, directT: 0, dnd: false, act: 'idle' });
    set(S);
    expect(stripAllowed(pet.b, { ...free, ...f })).toBe(allowed);
  });
});
