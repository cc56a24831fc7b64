import { describe, expect, it } from 'vitest';
import { accentForStyle, defaultConfig, knownColour } from '../shared';
import { scriptedRandom } from '../../tests/support';
import { applyStartingLook, hslHex, STARTING_LOOKS, surpriseLook, wearsLook } from './looks';
import { planTryOut, previewCamera, sayDuration, Turntable } from './preview/logic';

const look = (name: string) => STARTING_LOOKS.find((l) => l.name === name)!;
const clips: Record<string, number> = { nod: 1.2, stomp: 1.4, hop: 0.8, wave: 1.6 };
const clipLength = (n: string) => clips[n] ?? null;

describe('starting looks', () => {
  it('couples the glossy shell and the scarf to the look chosen last', () => {
    const cfg = defaultConfig();
    applyStartingLook(cfg, look('Midnight'));
    expect(cfg.look).toMatchObject({ glossy: true, hat: 'halo', scarf: false });
    applyStartingLook(cfg, look('Bunny'));
    expect(cfg.look).toMatchObject({ glossy: false, scarf: true, ears: 'bunny', hat: 'none', cheeks: true });
    expect(wearsLook(cfg, look('Bunny'))).toBe(true);
    expect(wearsLook(cfg, look('Lilac'))).toBe(false);
  });

  it('switches the accent with the style only while it is a style colour', () => {
    expect(accentForStyle(knownColour('#b7a3ee'), 'boy')).toBe('#9db8f2');
    expect(accentForStyle(knownColour('#ff0000'), 'boy')).toBe('#ff0000');
  });

  it('makes a random look from two hues', () => {
    expect(hslHex(0, 100, 50)).toBe('#ff0000');
    expect(hslHex(120, 100, 25)).toBe('#008000');
    const cfg = defaultConfig();
    surpriseLook(cfg, scriptedRandom(0, 0, 0, 0, 0, 0.1, 0.5));
    expect(cfg.colors.body).toBe(hslHex(0, 70, 94));
    expect(cfg.colors.accent).toBe(hslHex(20, 90, 74));
    expect(cfg.look).toMatchObject({ hat: 'auto', ears: 'cat', eyes: 'round', scarf: true, glossy: false });
  });
});

describe('live preview rules', () => {
  it('backs the camera off for a big head with bunny ears', () => {
    const o = 2.3 * 0.2 + 0.25;
    const c = previewCamera(1.2, 'bunny');
    expect(o).toBeCloseTo(0.71);
    expect(c.z).toBeCloseTo(8.45 + 2.25 * 0.71);
    expect(c.y).toBeCloseTo(2.28 + 0.71 / 2);
    expect(previewCamera(0.9, 'cat')).toEqual({ y: 2.28, z: 8.45, lookY: 1.69 });
  });

  it('turns one whole turn for a full-width drag, and a 3 px jiggle is a tap', () => {
    const t = new Turntable();
    t.press(10, 10);
    t.move(13, 10, 254);
    expect(t.release()).toBe(true);
    expect(t.target).toBe(0);
    t.press(0, 0);
    t.move(254, 0, 254);
    expect(t.release()).toBe(false);
    expect(t.target).toBeCloseTo(2 * Math.PI);
    expect(t.facingFront()).toBe(true);
    t.turn(1);
    expect(t.facingFront()).toBe(false);
    t.front();
    expect(t.target).toBeCloseTo(2 * Math.PI);
  });

  it.each([
    [{ do: 'busy' }, { clip: 'nod', mood: 'focus', prop: 'laptop', sit: 1, moodFor: 3.5 }],
    [{ mood: 'cross' }, { clip: 'stomp', mood: 'cross', prop: null }],
    [{ do: 'nap' }, { clip: null, mood: 'sleepy', prop: 'cushion', lie: 1 }],
    [{ do: 'screen' }, { screen: 'clock', mood: 'neutral' }],
    [{ do: 'wave', emote: 'heart' }, { clip: 'wave', emote: 'heart', moodFor: 1.8 }],
  ])('plays %o', (t, want) => {
    expect(planTryOut(t, clipLength)).toMatchObject(want);
  });

  it('shows the speech line long enough to read', () => {
    expect(sayDuration(40)).toBeCloseTo(4.4);
    expect(sayDuration(10)).toBe(2.6);
  });
});
