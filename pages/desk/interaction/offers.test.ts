import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTalkingPet } from '../testing/talkingPet';

const REF = '0123456789abcdef';

describe('forgiving an apology', () => {
  // [offer, its data, what the partner side is asked to forgive (null: nothing)]
  const cases: [string, Record<string, unknown>, string | undefined | null][] = [
    ['sorry', {}, undefined],
    ['sorry', { ref: REF }, REF],
    ['reconcile', { ref: REF }, REF],
    ['reconcile', {}, null],
  ];
  it.each(cases)('a "%s" offer %o ends, and the partner side forgives %s', (kind, data, asked) => {
    const pet = createTalkingPet({ clock: new FakeClock(new Date(2024, 2, 4, 10, 0).getTime()), random: seededRandom(3), store: new MemoryStorage(), deps: { scenes: {} } });
    const forgiven: (string | undefined)[] = [];
    pet.b.partner.forgive = (ref) => (forgiven.push(ref), true);
    pet.offers.offer(kind, data);
    expect(pet.b.state.offer?.kind).toBe(kind);
    pet.offers.forgive();
    expect(pet.b.state.offer).toBeNull();
    expect(forgiven).toEqual(asked === null ? [] : [asked]);
  });
});
