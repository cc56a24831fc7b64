import { afterAll, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage } from '../../../tests/harness';
import type { FaceColours } from './style';

afterAll(closeHarness);

const MOD = 'pages/pet3d/face/texture.ts';

// Real canvases: the drawing runs without errors, the screen is round-cornered
// glass in the screen colour, and the eyes, symbols and badges light it up.
it('draws the face, symbols and badges on real canvases', async () => {
  const h = await openPage(BLANK_PATH);
  await h.load(MOD);
  await h.load('pages/pet3d/expressions/symbolsTexture.ts');
  await h.load('pages/pet3d/expressions/badgesTexture.ts');
  const got = await h.page.evaluate(() => {
    const mods = globalThis.__mods!;
    const { faceTexture } = mods['pages/pet3d/face/texture.ts'] as typeof import('./texture');
    const { symbolTexture } = mods['pages/pet3d/expressions/symbolsTexture.ts'] as typeof import('../expressions/symbolsTexture');
    const { moodBadgeTexture } = mods['pages/pet3d/expressions/badgesTexture.ts'] as typeof import('../expressions/badgesTexture');
    const px = (c: HTMLCanvasElement, x: number, y: number) => Array.from(c.getContext('2d')!.getImageData(x, y, 1, 1).data);
    // Colours as the configuration's normaliser would hand them over.
    const face = faceTexture({ accent: '#b7a3ee', eyes: '#f6f4ff', screen: '#0c0a14' } as unknown as FaceColours, { style: 'girl', eyes: 'round', cheeks: true }, false);
    const canvas = face.tex.image as HTMLCanvasElement;
    const neutral = { corner: px(canvas, 2, 2), glass: px(canvas, 160, 30), eye: px(canvas, 99, 120) };
    face.set('happy', 1, 0, 0, 0);
    const happyEyeCentre = px(canvas, 99, 100);
    face.show('text', 'I');
    face.set('happy', 1, 0, 0, 0);
    const sym = symbolTexture('heart')!.image as HTMLCanvasElement;
    const badge = moodBadgeTexture('loved', '#33cc66')!.image as HTMLCanvasElement;
    const moon = symbolTexture('moon')!.image as HTMLCanvasElement;
    return {
      size: [canvas.width, canvas.height],
      neutral,
      happyEyeCentre,
      text: px(canvas, 160, 104),
      heart: px(sym, 48, 55),
      heartOutside: px(sym, 2, 2),
      badge: px(badge, 64, 64),
      moonBody: px(moon, 28, 62),
      moonBite: px(moon, 66, 38),
    };
  });
  expect(got.size).toEqual([320, 200]);
  expect(got.neutral.corner[3]).toBe(0);
  const lum = (p: number[]) => (p[0]! + p[1]! + p[2]!) / 3;
  expect(lum(got.neutral.glass)).toBeLessThan(90);
  expect(lum(got.neutral.eye)).toBeGreaterThan(120);
  // The happy eye is an arc above its centre, so the centre is dark glass.
  expect(lum(got.happyEyeCentre)).toBeLessThan(90);
  expect(lum(got.text)).toBeGreaterThan(120);
  expect(got.heart[0]! > 200 && got.heart[1]! < 150).toBe(true);
  expect(got.heartOutside[3]).toBe(0);
  expect(got.badge[1]! > 150 && got.badge[0]! < 120).toBe(true);
  // A crescent: the body is painted, the bite taken out of it is not.
  expect(got.moonBody[3]).toBe(255);
  expect(got.moonBite[3]).toBe(0);
  expect(h.errors).toEqual([]);
});

// The cached pieces must look like the face drawn straight onto the canvas:
// a piece box too small would cut off a glow or a brow.
it('draws the same face from cached pieces as drawn directly', async () => {
  const h = await openPage(BLANK_PATH);
  await h.load(MOD);
  await h.load('pages/pet3d/face/screen.ts');
  await h.load('pages/pet3d/face/style.ts');
  await h.load('pages/pet3d/face/background.ts');
  const diffs = await h.page.evaluate(() => {
    const mods = globalThis.__mods!;
    const { faceTexture } = mods['pages/pet3d/face/texture.ts'] as typeof import('./texture');
    const { FaceScreen } = mods['pages/pet3d/face/screen.ts'] as typeof import('./screen');
    const { faceStyle } = mods['pages/pet3d/face/style.ts'] as typeof import('./style');
    const { faceBackground } = mods['pages/pet3d/face/background.ts'] as typeof import('./background');
    const colours = { accent: '#b7a3ee', eyes: '#f6f4ff', screen: '#0c0a14' } as unknown as FaceColours;
    const look = { style: 'girl', eyes: 'sparkle', cheeks: true } as const;
    const cached = faceTexture(colours, look, false);
    const cachedCanvas = cached.tex.image as HTMLCanvasElement;
    const direct = document.createElement('canvas');
    direct.width = 320;
    direct.height = 200;
    const dctx = direct.getContext('2d', { willReadFrequently: true })!;
    const plain = new FaceScreen(dctx, faceStyle(colours, look), { background: (g) => faceBackground(g, colours.accent, colours.screen), drawn: () => undefined, now: () => 0 });
    const out: Record<string, number> = {};
    const moods = ['neutral', 'happy', 'joy', 'proud', 'love', 'content', 'curious', 'shy', 'wink', 'excited', 'surprised', 'worried', 'sleepy', 'yawn', 'sad', 'pout', 'cross', 'furious', 'focus'];
    for (const m of moods) {
      cached.set(m, 1, 0, 0, 0);
      plain.set(m, 1, 0, 0, 0);
      const a = cachedCanvas.getContext('2d')!.getImageData(0, 0, 320, 200).data;
      const b = dctx.getImageData(0, 0, 320, 200).data;
      let off = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (Math.abs(a[i]! - b[i]!) + Math.abs(a[i + 1]! - b[i + 1]!) + Math.abs(a[i + 2]! - b[i + 2]!) > 48) off++;
      }
      out[m] = off;
    }
    return out;
  });
  for (const [mood, off] of Object.entries(diffs)) expect([mood, off]).toEqual([mood, expect.toSatisfy((n: number) => n < 20)]);
});
