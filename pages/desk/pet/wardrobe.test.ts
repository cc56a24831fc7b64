import { describe, expect, it } from 'vitest';
import { defaultConfig } from '../../shared';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { petStep } from './step';

const DT = 1 / 60;

function dressedPet(at: Date, setUp?: (cfg: ReturnType<typeof defaultConfig>) => void) {
  const clock = new FakeClock(at.getTime());
  const cfg = defaultConfig();
  setUp?.(cfg);
  const worn: string[][] = [];
  const rig = { dragon: false, wear: (names: readonly string[]) => void worn.push([...names]) };
  const t = createTestPet({ clock, random: seededRandom(5), store: new MemoryStorage(), cfg, deps: { scenes: {}, pet: () => rig } });
  let time = 1;
  const run = (seconds: number) => {
    for (let i = 0; i < seconds / DT; i++) {
      clock.advance(DT * 1000);
      time += DT;
      petStep(t.b, DT, time);
    }
  };
  return { ...t, rig, worn, run };
}

describe('what the pet wears on the desk', () => {
  it('dresses for a winter night with the hat on "auto", once, and again only when the moment changes', () => {
    const { b, worn, run } = dressedPet(new Date(2026, 0, 14, 23, 30));
    run(3);
    expect(worn).toEqual([['bow', 'nightcap', 'scarf']]);
    b.state.music = true;
    run(1.2);
    expect(worn.at(-1)).toEqual(['bow', 'nightcap', 'headphones', 'scarf']);
    expect(worn).toHaveLength(2);
  });

  it('wears the owner\'s own hat and no bow without the mark, and only the bow under the costume', () => {
    const own = dressedPet(new Date(2026, 6, 14, 12, 0), (c) => {
      c.look.hat = 'crown';
      c.look.mark = false;
    });
    own.run(1.1);
    expect(own.worn).toEqual([['crown']]);
    const dragon = dressedPet(new Date(2026, 6, 14, 12, 0));
    dragon.rig.dragon = true;
    dragon.run(1.1);
    expect(dragon.worn).toEqual([['bow']]);
  });

  it('reads the weather reading of the live state and ignores a damaged one', () => {
    const { b, worn, run } = dressedPet(new Date(2026, 6, 14, 13, 0));
    b.state.wx = { w: 'clear', c: 26, day: true, at: 0 };
    run(1.1);
    expect(worn.at(-1)).toContain('sunglasses');
    b.state.wx = { w: 'clear', c: '26', day: 'yes' } as unknown as typeof b.state.wx;
    run(1.1);
    expect(worn.at(-1)).not.toContain('sunglasses');
  });
});
