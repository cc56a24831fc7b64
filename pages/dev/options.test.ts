import { describe, expect, it } from 'vitest';
import { devOptions } from './options';

describe('devOptions', () => {
  it('defaults to the auto tier at the desk size, turning slowly', () => {
    expect(devOptions('')).toMatchObject({ tier: 'auto', lite: false, width: 280, height: 330, spin: 0.5, outfit: [], bg: '', fit: false, time: null, config: { look: {}, colors: {} } });
  });
  it('reads and bounds every option, dropping what it cannot use', () => {
    const o = devOptions('?tier=software&lite=1&w=9999&h=x&angle=0.4&spin=0&outfit=scarf,bow&hat=crown&grid=moods&bg=url(x)&fit=1&time=2.5&look.ears=bunny&look.tail=true&look.head=1.1&colors.body=%23ffe0e0&look.x.y=1');
    expect(o).toEqual({
      tier: 'software',
      lite: true,
      width: 2000,
      height: 330,
      angle: 0.4,
      spin: 0,
      outfit: ['scarf', 'bow', 'crown'],
      grid: 'moods',
      bg: '',
      fit: true,
      time: 2.5,
      config: { look: { ears: 'bunny', tail: true, head: 1.1 }, colors: { body: '#ffe0e0' } },
    });
    expect(devOptions('?tier=fast').tier).toBe('auto');
  });
});
