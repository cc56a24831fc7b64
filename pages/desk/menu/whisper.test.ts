import { describe, expect, it, vi } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { petStep } from '../pet/step';
import { createTestPet } from '../testing/behaviourFakes';
import { createTalkingPet } from '../testing/talkingPet';
import { COSTUME_S, costumeFire, DRAGON_LINE, putOnDragon } from '../behaviour/costume';
import { normaliseWord, openWhisper, sha256Hex, WHISPER_DIGEST, WHISPER_FAILED, WHISPER_WRONG } from './whisper';

const start = new Date(2024, 2, 4, 10, 0).getTime();
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('the whisper', () => {
  it('the page digest is the SHA-256 of the normalised word', async () => {
    expect(normaliseWord('  ＲＡＷＲ ')).toBe('rawr');
    expect(await sha256Hex('rawr')).toBe(WHISPER_DIGEST);
  });

  function whisperPet(hash?: (w: string) => Promise<string>) {
    const clock = new FakeClock(start);
    const pet = createTalkingPet({ clock, random: seededRandom(2), store: new MemoryStorage(), deps: { scenes: {} } });
    pet.run(0.1);
    const dragons: number[] = [];
    const open = () =>
      openWhisper(pet.b, {
        speech: pet.speech, putAwayOffer: () => pet.offers.putAway(), dragon: () => void dragons.push(1),
        digest: WHISPER_DIGEST, wake() {}, ...(hash ? { hash } : {}),
      });
    return { pet, dragons, open };
  }

  it('asks in a password form; the right word puts on the costume, a wrong one tilts the head', async () => {
    const { pet, dragons, open } = whisperPet();
    expect(open()).toBe(true);
    expect(pet.view.content?.words).toBe('Whisper to your pet');
    expect(pet.view.form).toMatchObject({ secret: true, maxLength: 80, label: 'Secret word', button: 'Whisper' });
    pet.view.send!('Nope');
    expect(pet.view.busy).toBe(true);
    // The real digest runs on Node's thread pool, so one turn of the event loop may not be enough.
    await vi.waitFor(() => expect(pet.view.busy).toBe(false));
    expect(pet.view.content?.words).toBe(WHISPER_WRONG);
    expect(pet.b.state.quirk).toBe('tilt');
    expect(pet.b.state.mood).toBe('curious');
    expect(pet.view.busy).toBe(false);
    // The form stays for another try.
    pet.view.send!(' Rawr ');
    await vi.waitFor(() => expect(dragons).toEqual([1]));
    expect(pet.speech.shown).toBe(false);
  });

  it('an empty word only refocuses; a failing digest says so; nothing in a call', async () => {
    const { pet, dragons, open } = whisperPet(() => Promise.reject(new Error('no crypto')));
    open();
    pet.view.send!('   ');
    expect(pet.view.busy).toBe(false);
    pet.view.send!('rawr');
    await flush();
    expect(pet.view.content?.words).toBe(WHISPER_FAILED);
    expect(dragons).toEqual([]);
    pet.speech.hush();
    pet.b.state.call = true;
    expect(open()).toBe(false);
  });
});

describe('the dragon costume', () => {
  function costumePet(reduced = false) {
    const clock = new FakeClock(start);
    let on = false;
    const worn: string[][] = [];
    const rig = {
      get dragon() {
        return on;
      },
      wearDragon(x: boolean) {
        on = x;
      },
      wear(list: readonly string[]) {
        worn.push([...list]);
      },
      emit() {},
    };
    const pet = createTestPet({ clock, random: seededRandom(4), store: new MemoryStorage(), deps: { scenes: {}, pet: () => rig, reduceMotion: () => reduced } });
    const said: string[] = [];
    let time = 0;
    const run = (seconds: number, dt = 0.1) => {
      for (let t = 0; t < seconds - 1e-9; t += dt) {
        clock.advance(dt * 1000);
        time += dt;
        petStep(pet.b, dt, time);
      }
    };
    run(0.2);
    const put = () => putOnDragon(pet.b, { parked: () => false, say: (t) => void said.push(t), wake() {} });
    return { pet, rig, worn, said, run, put };
  }

  it('lasts 90 s, fades in over 1.5 s on the face, then comes off with the outfit chosen again at once', () => {
    const { pet, rig, worn, said, run, put } = costumePet();
    expect(put()).toBe(true);
    expect(rig.dragon).toBe(true);
    expect(said).toEqual([DRAGON_LINE]);
    expect(pet.b.state.quirk).toBe('cheer');
    expect(pet.b.state.mood).toBe('proud');
    expect(costumeFire(pet.b)).toBeCloseTo(0, 5);
    run(0.75);
    expect(costumeFire(pet.b)).toBeCloseTo(0.5, 1);
    run(1);
    expect(costumeFire(pet.b)).toBe(0);
    pet.b.state.call = true;
    expect(costumeFire(pet.b)).toBeNull();
    pet.b.state.call = false;
    run(COSTUME_S - 1.75 - 0.3);
    expect(rig.dragon).toBe(true);
    const before = worn.length;
    run(0.4);
    expect(rig.dragon).toBe(false);
    expect(costumeFire(pet.b)).toBeNull();
    // Dressed again in the same frame it came off, not a second later.
    expect(worn.length).toBeGreaterThan(before);
  });

  it('no fade with reduced motion; not in a call, while away or parked', () => {
    const a = costumePet(true);
    a.put();
    expect(costumeFire(a.pet.b)).toBe(0);
    const b = costumePet();
    b.pet.b.state.call = true;
    expect(b.put()).toBe(false);
    b.pet.b.state.call = false;
    expect(putOnDragon(b.pet.b, { parked: () => true, say() {}, wake() {} })).toBe(false);
    expect(b.rig.dragon).toBe(false);
  });
});
