import { describe, expect, it } from 'vitest';
import { FaceRecorder } from '../testing/faceRecorder';
import { badgesDraw, BADGE_KINDS } from './badgesDraw';
import { chestLights, chestLightsFrame, type Rgb } from './chestLights';

const ACCENT: Rgb = [0.7, 0.6, 0.9];
const BODY: Rgb = [1, 1, 1];
const MOOD: Rgb = [0.2, 0.8, 0.4];

describe('chest lights', () => {
  it('tints the heart red when furious, even over a badge', () => {
    const f = chestLights(1, { furious: true }, { accent: ACCENT, body: BODY, mood: MOOD });
    const L = 0.5 + 0.5 * Math.sin(1.6);
    expect(f.glow).toEqual([1, 0x49 / 255, 0x4c / 255]);
    expect(f.heart[0]).toBe(1);
    expect(f.heart[1]).toBeCloseTo(0x49 / 255 + (1 - 0x49 / 255) * 0.35 * L);
    expect(f.pale).toEqual([1, 0x49 / 255, 0x4c / 255]);
  });

  it('breathes between mix(accent, body, 0.3) and the accent every 2π/1.6 s without a tint', () => {
    const c = { accent: ACCENT, body: BODY, mood: null };
    const low = chestLights((-Math.PI / 2) / 1.6, {}, c);
    const high = chestLights(Math.PI / 2 / 1.6, {}, c);
    const again = chestLights(Math.PI / 2 / 1.6 + (2 * Math.PI) / 1.6, {}, c);
    const rest = ACCENT.map((a, i) => a + (BODY[i]! - a) * 0.3);
    low.heart.forEach((v, i) => expect(v).toBeCloseTo(rest[i]!));
    high.heart.forEach((v, i) => expect(v).toBeCloseTo(ACCENT[i]!));
    again.heart.forEach((v, i) => expect(v).toBeCloseTo(high.heart[i]!));
    expect(high.glowOpacity).toBeCloseTo(0.48);
    expect(high.heartScale).toBe(0.215);
  });

  it('beats twice per cycle while together, swelling the heart', () => {
    const c = { accent: ACCENT, body: BODY, mood: null };
    const levels: number[] = [];
    for (let i = 0; i < 200; i++) levels.push(chestLights((i / 200) * ((2 * Math.PI) / 4.8), { together: true }, c).heartScale);
    const peaks = levels.filter((v, i) => i > 0 && i < levels.length - 1 && v > levels[i - 1]! && v >= levels[i + 1]! && v > 0.216);
    expect(peaks).toHaveLength(2);
    expect(Math.max(...levels)).toBeCloseTo(0.215 * 1.32, 2);
  });

  it('dims the untinted glow', () => {
    const c = { accent: ACCENT, body: BODY, mood: null };
    expect(chestLights(0, { dim: 1 }, c).glowOpacity).toBeCloseTo(chestLights(0, {}, c).glowOpacity * 0.4);
  });

  it('fills a kept frame with exactly what a fresh one gets, whatever the frame before', () => {
    const plain = { accent: ACCENT, body: BODY, mood: null };
    const badged = { accent: ACCENT, body: BODY, mood: MOOD };
    const kept = chestLightsFrame();
    for (const [t, o, c] of [
      [0.3, { furious: true, dim: 0.5 }, plain],
      [1.1, {}, plain],
      [2.0, { together: true, beat: 0.4 }, badged],
      [0.7, { pulse: 0.6, dim: 0.2 }, plain],
      [1.9, { beat: 1 }, badged],
      [0.2, {}, plain],
    ] as const) {
      expect(chestLights(t, o, c, kept)).toEqual(chestLights(t, o, c));
    }
  });
});

describe('mood badges', () => {
  it('draws each kind in its colour with a glow of it', () => {
    for (const kind of [...BADGE_KINDS, 'other']) {
      const ctx = new FaceRecorder();
      badgesDraw(ctx, kind, '#33cc66');
      const marks = [...ctx.calls('fill'), ...ctx.calls('stroke'), ...ctx.calls('fillText')];
      expect(marks.length).toBeGreaterThan(0);
      for (const m of marks) expect([kind, m.shadowColor, m.shadowBlur]).toEqual([kind, '#33cc66', 12]);
    }
  });
});
