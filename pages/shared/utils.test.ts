import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../tests/support';
import {
  ACTIONS, ACTIVITIES, MOODS, SYMBOLS, TRIGGER_KEYS, clamp, cleanLine, cleanText, damp, fromBase64Url, isTrigger,
  loadJson, newId, removeKey, rubStep, saveJson, springStep, toBase64Url, toHex, todayKey,
} from './index';

describe('numeric helpers', () => {
  it('springStep snaps to rest below the thresholds', () => {
    for (const dt of [0, 0.016, 0.2, 5]) expect(springStep(0.00005, 0.0005, dt, 200, 11)).toEqual([0, 0]);
  });

  it('springStep sub-steps at 1/60 s and leaves a zero step unchanged', () => {
    let x = 1;
    let v = 0;
    const h = 0.05 / 3;
    for (let i = 0; i < 3; i++) {
      v += (-200 * x - 11 * v) * h;
      x += v * h;
    }
    expect(springStep(1, 0, 0.05, 200, 11)).toEqual([x, v]);
    expect(springStep(0.3, -2, 0, 200, 11)).toEqual([0.3, -2]);
  });

  it('springStep stays stable over a long frame', () => {
    const [x] = springStep(1, 0, 0.2, 200, 11);
    expect(Math.abs(x)).toBeLessThan(1);
  });

  it('damp and clamp', () => {
    expect(damp(3, 10, 5, 0)).toBe(3);
    expect(damp(3, 10, 1000, 1)).toBeCloseTo(10, 12);
    expect(clamp(5, 10, 0)).toBe(0);
    expect(clamp(-1, 0, 1)).toBe(0);
  });

  it('todayKey writes the browser date form', () => {
    expect(todayKey(new Date(2024, 0, 1, 9).getTime())).toBe('Mon Jan 01 2024');
  });
});

describe('text cleaners', () => {
  it.each([
    [cleanLine, 'a\tb\nc', 10, 'a b c'],
    [cleanText, 'a\r\nb\rc\td', 10, 'a\nb\nc d'],
    [cleanLine, undefined, 10, ''],
    [cleanLine, null, 10, ''],
    [cleanLine, 'abcdef', 3, 'abc'],
    [cleanLine, 'x\u007fy', 5, 'x y'],
    [cleanText, 'a\n\u0000', 5, 'a\n '],
    [cleanLine, 42, 5, '42'],
  ] as const)('%o(%j, %i) → %j', (fn, input, max, out) => {
    expect(fn(input, max)).toBe(out);
  });
});

describe('encoders', () => {
  it('base64url edge cases', () => {
    expect(toBase64Url(new Uint8Array())).toBe('');
    expect([...fromBase64Url('-_8')]).toEqual([0xfb, 0xff]);
    expect([...fromBase64Url('-_8=')]).toEqual([0xfb, 0xff]);
    expect(() => fromBase64Url('ab$c')).toThrow();
    expect(() => fromBase64Url('abcde')).toThrow();
  });

  it('base64url round-trips large inputs', () => {
    const bytes = new Uint8Array(200_003);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919) & 0xff;
    const text = toBase64Url(bytes);
    expect(text).toMatch(/^[A-Za-z0-9_-]+$/);
    expect(fromBase64Url(text)).toEqual(bytes);
  });

  it('hex and ids', () => {
    expect(toHex(new Uint8Array([0, 15, 255]))).toBe('000fff');
    const ids = new Set(Array.from({ length: 200 }, newId));
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{16}$/);
    expect(ids.size).toBe(200);
  });
});

describe('storage helpers', () => {
  it('loadJson falls back only for absent, null and unparsable values', () => {
    const s = new MemoryStorage({ a: 'null', b: '{oops', c: '0', d: 'false', e: '""', f: '[1]' });
    expect(loadJson('a', 'fb', s)).toBe('fb');
    expect(loadJson('b', 'fb', s)).toBe('fb');
    expect(loadJson('missing', 'fb', s)).toBe('fb');
    expect(loadJson('c', 'fb', s)).toBe(0);
    expect(loadJson('d', 'fb', s)).toBe(false);
    expect(loadJson('e', 'fb', s)).toBe('');
    expect(loadJson('f', 'fb', s)).toEqual([1]);
  });

  it('never throws when storage fails, is full or is missing', () => {
    const failing = new MemoryStorage({ k: '1' }, { failing: true });
    const full = new MemoryStorage({ k: '1' });
    full.fill();
    for (const s of [failing, full, null]) {
      expect(() => saveJson('k', { big: 'x'.repeat(100) }, s)).not.toThrow();
      expect(() => removeKey('k', s)).not.toThrow();
    }
    expect(loadJson('k', 'fb', failing)).toBe('fb');
    expect(loadJson('k', 'fb', null)).toBe('fb');
    expect(full.getItem('k')).toBeNull();
  });

  it('a full store still accepts a write that shrinks a value', () => {
    const s = new MemoryStorage({ k: '"long value"' });
    s.fill();
    saveJson('k', 'x', s);
    expect(s.getItem('k')).toBe('"x"');
  });
});

describe('rubStep', () => {
  const p = (x: number, t: number) => ({ x, y: 0, t });
  it.each([
    [p(0, 0), p(10, 201), 1, 0],
    [p(0, 0), p(10, 50), 0.5, 20],
    [p(0, 0), p(40, 50), 0.5, 0],
    [null, p(10, 50), 1, 0],
    [p(0, 0), undefined, 1, 0],
  ] as const)('%j → %j at scale %d is %d', (a, b, scale, out) => {
    expect(rubStep(a, b, scale)).toBe(out);
  });
});

describe('vocabularies', () => {
  it('have the sizes and order the rest of the program relies on', () => {
    expect(TRIGGER_KEYS).toHaveLength(30);
    expect(ACTIONS).toHaveLength(32);
    expect(ACTIONS.slice(-9)).toEqual(ACTIVITIES);
    expect(MOODS).toHaveLength(20);
    expect(SYMBOLS).toHaveLength(13);
  });

  it.each(['poke ', 'toString', '__proto__', 'constructor', 'Poke', ''])('%j is not a trigger', (k) => {
    expect(isTrigger(k)).toBe(false);
  });
});

describe('looks and motion', () => {
  it('the accent follows the style only while it is a style colour', async () => {
    const { accentForStyle, isReducedMotion, knownColour } = await import('./index');
    expect(accentForStyle(knownColour('#b7a3ee'), 'boy')).toBe('#9db8f2');
    expect(accentForStyle(knownColour('#9DB8F2'), 'girl')).toBe('#b7a3ee');
    expect(accentForStyle(knownColour('#123456'), 'boy')).toBe('#123456');
    expect(isReducedMotion({ reduceMotion: true }, () => ({ matches: false }))).toBe(true);
    expect(isReducedMotion({ reduceMotion: false }, (q) => ({ matches: q === '(prefers-reduced-motion: reduce)' }))).toBe(true);
    expect(isReducedMotion({ reduceMotion: false }, undefined)).toBe(false);
  });
});
