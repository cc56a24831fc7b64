import { describe, expect, it } from 'vitest';
import { hatOfDay, outfitFor, type OutfitConfig, type OutfitState } from './outfit';

const at = (y: number, m: number, d: number, h: number) => new Date(y, m - 1, d, h, 30).getTime();

function cfg(look: Partial<OutfitConfig['look']> = {}, dates: OutfitConfig['dates'] = []): OutfitConfig {
  return { look: { style: 'girl', mark: true, hat: 'auto', scarf: false, ...look }, dates };
}

function state(s: Partial<OutfitState> = {}): OutfitState {
  return { now: at(2026, 6, 10, 12), asleep: false, nightcap: false, crown: false, flower: false, music: false, dragon: false, weather: null, ...s };
}

describe('outfit selection', () => {
  it.each([
    ['a special day brings the party hat, even at night', cfg({}, [{ m: 6, d: 10 }]), state({ now: at(2026, 6, 10, 23) }), 'party'],
    ['the nightcap late at night', cfg(), state({ now: at(2026, 6, 10, 23) }), 'nightcap'],
    ['the nightcap before 5', cfg(), state({ now: at(2026, 6, 10, 4) }), 'nightcap'],
    ['the nightcap while asleep at noon', cfg(), state({ asleep: true }), 'nightcap'],
    ['the crown while its timer runs', cfg(), state({ crown: true }), 'crown'],
    ['the flower while its timer runs', cfg(), state({ flower: true }), 'flower'],
    ['the configured hat when not "auto"', cfg({ hat: 'halo' }), state({ now: at(2026, 6, 10, 23) }), 'halo'],
  ])('%s', (_n, c, s, hat) => {
    expect(outfitFor(c, s)[1]).toBe(hat);
  });

  it('otherwise wears the hat of the day, the same all day', () => {
    const morning = outfitFor(cfg({ mark: false }), state({ now: at(2026, 6, 10, 8) }));
    const evening = outfitFor(cfg({ mark: false }), state({ now: at(2026, 6, 10, 20) }));
    expect(morning[0]).toBe(hatOfDay(new Date(2026, 5, 10).toDateString()));
    expect(evening[0]).toBe(morning[0]);
  });

  it('has "none" on about three days in five', () => {
    let none = 0;
    const days = 1000;
    for (let i = 0; i < days; i++) none += hatOfDay(new Date(2026, 0, 1 + i).toDateString()) === 'none' ? 1 : 0;
    expect(none / days).toBeGreaterThan(0.5);
    expect(none / days).toBeLessThan(0.7);
  });

  it('puts on the bow or bow tie by style, and only that under the costume', () => {
    expect(outfitFor(cfg({ style: 'boy' }), state())[0]).toBe('bowtie');
    expect(outfitFor(cfg({ style: 'boy', mark: false }), state({ crown: true }))).toEqual(['crown']);
    expect(outfitFor(cfg(), state({ dragon: true, crown: true, music: true }))).toEqual(['bow']);
  });

  it('adds the flower beside a nightcap, and headphones for music unless asleep', () => {
    expect(outfitFor(cfg(), state({ nightcap: true, flower: true }))).toEqual(['bow', 'nightcap', 'flower']);
    expect(outfitFor(cfg(), state({ crown: true, music: true }))).toContain('headphones');
    expect(outfitFor(cfg(), state({ music: true, asleep: true }))).not.toContain('headphones');
  });

  it.each([
    ['at 8 °C', { w: 'cloud', c: 8, day: true }, at(2026, 6, 10, 12), true],
    ['at 9 °C', { w: 'cloud', c: 9, day: true }, at(2026, 6, 10, 12), false],
    ['in December', null, at(2026, 12, 10, 12), true],
    ['early in the morning', null, at(2026, 6, 10, 6), true],
  ])('adds the scarf with an "auto" hat %s: %s', (_n, weather, now, scarf) => {
    expect(outfitFor(cfg(), state({ weather, now })).includes('scarf')).toBe(scarf);
    expect(outfitFor(cfg({ hat: 'none' }), state({ weather, now })).includes('scarf')).toBe(false);
  });

  it('wears sunglasses on a warm clear day between 10 and 17 only', () => {
    const sunny = { w: 'clear', c: 18, day: true };
    expect(outfitFor(cfg(), state({ weather: sunny }))).toContain('sunglasses');
    expect(outfitFor(cfg(), state({ weather: sunny, now: at(2026, 6, 10, 18) }))).not.toContain('sunglasses');
    expect(outfitFor(cfg(), state({ weather: { ...sunny, c: 17 } }))).not.toContain('sunglasses');
    expect(outfitFor(cfg(), state({ weather: { ...sunny, day: false } }))).not.toContain('sunglasses');
  });
});
