import { describe, expect, it } from 'vitest';
import { knownColour } from '../../shared';
import { FaceRecorder, RecordedGradient, type RecordedCall } from '../testing/faceRecorder';
import { FaceScreen } from './screen';
import { faceStyle, type FaceLook } from './style';

const COLOURS = { accent: knownColour('#b7a3ee'), eyes: knownColour('#f6f4ff'), screen: knownColour('#0c0a14') };
const GIRL: FaceLook = { style: 'girl', eyes: 'round', cheeks: true };

function makeFace(look: FaceLook = GIRL, now = () => new Date(2026, 0, 5, 10, 5).getTime()) {
  const ctx = new FaceRecorder();
  let draws = 0;
  const face = new FaceScreen(ctx, faceStyle(COLOURS, look), {
    background: (g) => g.fillRect(0, 0, 320, 200),
    drawn: () => draws++,
    now,
  });
  return { face, ctx, draws: () => draws };
}

/** Filled eye bodies: ellipses painted with the eye's white-bottomed gradient. */
const eyeBodies = (ctx: FaceRecorder): RecordedCall[] =>
  ctx.calls('ellipse').filter((c) => c.fillStyle instanceof RecordedGradient && c.fillStyle.stops.some(([, s]) => s === '#fffafd'));

const texts = (ctx: FaceRecorder): string[] => ctx.calls('fillText').map((c) => String(c.args[0]));

describe('face redraw key', () => {
  it('redraws only when a quantised input changes', () => {
    const { face } = makeFace();
    expect(face.set('happy', 1, 0, 0, 0)).toBe(true);
    // Same mood, openness to one decimal, gaze inside the same 1/25 step.
    expect(face.set('happy', 0.98, 0.01, -0.01, 5)).toBe(false);
    const steps: [string, number, number, number][] = [
      ['happy', 0.9, 0, 0],
      ['happy', 0.9, 1 / 25, 0],
      ['happy', 0.9, 1 / 25, 1 / 25],
      ['joy', 0.9, 1 / 25, 1 / 25],
    ];
    for (const [m, o, gx, gy] of steps) expect(face.set(m, o, gx, gy, 0)).toBe(true);
  });

  it('with draws deferred, draws only the latest changed face, once, when flushed', () => {
    const { face, ctx, draws } = makeFace();
    face.deferDraws();
    expect(face.set('happy', 1, 0, 0, 0)).toBe(true);
    expect(face.set('happy', 1, 0.4, 0, 0)).toBe(true);
    expect(face.drawn.gx).toBeCloseTo(0.4);
    expect([ctx.log.length, draws()]).toEqual([0, 0]);
    face.flush();
    expect(draws()).toBe(1);
    const drawnOnce = ctx.log.length;
    expect(drawnOnce).toBeGreaterThan(0);
    const direct = makeFace();
    direct.face.set('happy', 1, 0.4, 0, 0);
    expect(ctx.log).toEqual(direct.ctx.log);
    face.flush();
    expect(face.set('happy', 1, 0.4, 0, 1)).toBe(false);
    face.flush();
    expect([ctx.log.length, draws()]).toEqual([drawnOnce, 1]);
  });

  it('draws the eyes from the quantised openness, so a key always shows one picture', () => {
    const shut = makeFace();
    shut.face.set('neutral', 0.21, 0, 0, 0);
    const reopening = makeFace();
    reopening.face.set('neutral', 0.24, 0, 0, 0);
    expect(eyeBodies(shut.ctx)).toHaveLength(0);
    expect(eyeBodies(reopening.ctx)).toHaveLength(0);
    expect(shut.face.set('neutral', 0.24, 0, 0, 0)).toBe(false);
  });

  it('ignores inputs that are not finite numbers', () => {
    const { face, ctx } = makeFace();
    expect(face.set('neutral', Number.NaN, Number.POSITIVE_INFINITY, Number.NaN, Number.NaN)).toBe(true);
    expect(ctx.log.every((c) => c.args.every((a) => typeof a !== 'number' || Number.isFinite(a)))).toBe(true);
  });

  it('steps fire in twelfths on the dragon face', () => {
    const { face } = makeFace();
    expect(face.set('happy', 1, 0, 0, 0, 0.5)).toBe(true);
    expect(face.set('happy', 1, 0, 0, 0, 0.5 + 1 / 30)).toBe(false);
    expect(face.set('happy', 1, 0, 0, 0, 0.5 + 1 / 12)).toBe(true);
  });

  it('lets time redraw only the dizzy face, in tenths', () => {
    const { face } = makeFace();
    face.set('neutral', 1, 0, 0, 0);
    expect(face.set('neutral', 1, 0, 0, 3)).toBe(false);
    face.set('dizzy', 1, 0, 0, 1);
    expect(face.set('dizzy', 1, 0, 0, 1.04)).toBe(false);
    expect(face.set('dizzy', 1, 0, 0, 1.1)).toBe(true);
  });

  it('redraws each screen at its own rate', () => {
    const rates: [string, unknown, number][] = [
      ['clock', '', 15],
      ['battery', '', 20],
      ['dream', 'heart', 31], // 6 s at 5 a second, then once blank
      ['heart', '', 100],
      ['jar', { count: 3, label: 'hugs' }, 1],
      ['text', 'hello', 1],
      ['weather', 'night', 1],
      ['weather', 'rain', 100],
    ];
    for (const [name, data, expected] of rates) {
      const { face, draws } = makeFace();
      face.show(name, data);
      for (let i = 0; i < 600; i++) face.set('neutral', 1, 0, 0, i / 60);
      expect([name, data, draws()]).toEqual([name, data, expected]);
    }
  });
});

describe('face moods', () => {
  it('draws both eyes open for neutral and closes only the right one for wink', () => {
    const neutral = makeFace();
    neutral.face.set('neutral', 1, 0, 0, 0);
    expect(eyeBodies(neutral.ctx)).toHaveLength(2);

    const wink = makeFace();
    wink.face.set('wink', 1, 0, 0, 0);
    const open = eyeBodies(wink.ctx);
    expect(open).toHaveLength(1);
    expect(open[0]!.at![0]).toBeLessThan(160);
    const closedArc = wink.ctx.calls('arc').find((c) => c.args[2] === 21);
    expect(closedArc!.at![0]).toBeGreaterThan(160);
  });

  it('draws the closed line below openness 0.22', () => {
    const { face, ctx } = makeFace();
    face.set('neutral', 0.2, 0, 0, 0);
    expect(eyeBodies(ctx)).toHaveLength(0);
    expect(ctx.calls('lineTo').filter((c) => c.lineWidth === 6)).toHaveLength(2);
  });

  it('sizes the curious eyes unevenly', () => {
    const { face, ctx } = makeFace();
    face.set('curious', 1, 0, 0, 0);
    const byX = eyeBodies(ctx).sort((a, b) => a.at![0] - b.at![0]);
    expect(byX.map((c) => c.args[2])).toEqual([23 * 0.87, 23 * 1.12].map((v) => expect.closeTo(v, 6)));
  });

  it('gives furious its overlay, red cheeks and peach eyes even with cheeks off', () => {
    const { face, ctx } = makeFace({ ...GIRL, cheeks: false });
    face.set('furious', 1, 0, 0, 0);
    expect(ctx.calls('fill').some((c) => c.fillStyle === '#55061d9e')).toBe(true);
    const cheeks = ctx.calls('ellipse').filter((c) => c.fillStyle === '#dc4d58');
    expect(cheeks).toHaveLength(2);
    expect(cheeks.every((c) => c.globalAlpha === 0.85)).toBe(true);
    expect(ctx.calls('fill').some((c) => c.fillStyle === '#ffc0ac' && c.shadowColor === '#ff473b')).toBe(true);

    const calm = makeFace({ ...GIRL, cheeks: false });
    calm.face.set('neutral', 1, 0, 0, 0);
    expect(calm.ctx.calls('fill').some((c) => c.fillStyle === '#55061d9e')).toBe(false);
    expect(calm.ctx.calls('ellipse').some((c) => c.fillStyle === '#ff89a4')).toBe(false);
  });

  it('gives a boy no lashes and cheeks at 0.8 strength', () => {
    const lashStrokes = (ctx: FaceRecorder) => ctx.calls('stroke').filter((c) => c.lineWidth === 4).length;
    const girl = makeFace();
    girl.face.set('happy', 1, 0, 0, 0);
    const boy = makeFace({ ...GIRL, style: 'boy' });
    boy.face.set('happy', 1, 0, 0, 0);
    expect(lashStrokes(girl.ctx)).toBe(2);
    expect(lashStrokes(boy.ctx)).toBe(0);
    const cheek = boy.ctx.calls('ellipse').find((c) => c.fillStyle === '#ff89a4');
    expect(cheek!.globalAlpha).toBeCloseTo(0.94 * 0.8);
  });

  it('draws every mood without error and each one differently', () => {
    const moods = ['neutral', 'happy', 'joy', 'proud', 'love', 'content', 'curious', 'shy', 'wink', 'excited', 'surprised', 'worried', 'sleepy', 'yawn', 'dizzy', 'sad', 'pout', 'cross', 'furious', 'focus'];
    const pictures = new Set<string>();
    for (const m of moods) {
      const { face, ctx } = makeFace();
      face.set(m, 1, 0, 0, 0.3);
      pictures.add(JSON.stringify(ctx.log.map((c) => [c.op, c.args, c.fillStyle instanceof RecordedGradient ? 'g' : c.fillStyle])));
    }
    expect(pictures.size).toBe(moods.length);
  });
});

describe('face screens', () => {
  it('alternates the clock between its two forms', () => {
    const { face, ctx } = makeFace();
    face.show('clock');
    for (let i = 0; i <= 4; i++) face.set('neutral', 1, 0, 0, i / 1.5 + 0.01);
    expect(texts(ctx)).toEqual(['10:05', '10 05', '10:05', '10 05', '10:05']);
  });

  it('returns to the face for an unknown screen name', () => {
    const { face } = makeFace();
    face.show('clock');
    face.show('disco');
    expect(face.showing).toBeNull();
  });

  it('fits the text screen to its first 14 characters', () => {
    const long = makeFace();
    long.face.show('text', 'abcdefghijklmnopqrst');
    long.face.set('neutral', 1, 0, 0, 0);
    const [call] = long.ctx.calls('fillText');
    expect(call!.args[0]).toBe('abcdefghijklmn');
    expect(parseFloat(call!.font.split(' ')[1]!)).toBeCloseTo(440 / 14);
    const short = makeFace();
    short.face.show('text', 'hi');
    short.face.set('neutral', 1, 0, 0, 0);
    expect(short.ctx.calls('fillText')[0]!.font).toContain(' 82px ');
  });

  it('writes the jar count in the number format and keeps a long label on the glass', () => {
    const { face, ctx } = makeFace();
    face.show('jar', { count: 12345.7, label: 'DAYS SINCE THE JAR BEGAN' });
    face.set('neutral', 1, 0, 0, 0);
    const [count, label] = ctx.calls('fillText');
    expect(count!.args[0]).toBe((12345).toLocaleString());
    expect(label!.args[0]).toBe('DAYS SINCE THE JAR BEGAN');
    expect(label!.args[3]).toBeLessThanOrEqual(240);
  });

  it('fades a dream out after 6 s and restarts it when its data changes', () => {
    const { face, ctx } = makeFace();
    const heartFills = () => ctx.calls('fill').filter((c) => c.fillStyle === '#ff8fb3');
    face.show('dream', 'heart');
    face.set('neutral', 1, 0, 0, 100);
    expect(heartFills()).toHaveLength(0); // fading in from nothing
    face.set('neutral', 1, 0, 0, 103);
    expect(heartFills().at(-1)!.globalAlpha).toBeCloseTo(0.55);
    const before = heartFills().length;
    face.set('neutral', 1, 0, 0, 106.1);
    face.set('neutral', 1, 0, 0, 109);
    expect(heartFills()).toHaveLength(before);

    face.show('dream', 'butterfly');
    face.set('neutral', 1, 0, 0, 110);
    face.set('neutral', 1, 0, 0, 112);
    expect(ctx.calls('fill').some((c) => c.fillStyle === '#fff1c2')).toBe(true);
  });

  it('uses a partner colour only when it is a plain hex colour', () => {
    const cases: [string, string][] = [
      ['partner:#12ab9C', '#12ab9c'],
      ['partner:red', '#ff8fb3'],
      ['partner:#12ab9c;background:url(x)', '#ff8fb3'],
    ];
    for (const [data, colour] of cases) {
      const { face, ctx } = makeFace();
      face.show('dream', data);
      face.set('neutral', 1, 0, 0, 0);
      face.set('neutral', 1, 0, 0, 3);
      expect(ctx.calls('roundRect').find((c) => c.args[2] === 120)!.fillStyle).toBe(colour);
    }
  });

  it('gives the dragon fangs and a smile, its mood mouth when glum, and fire instead when breathing', () => {
    const cases: [string, number, { fangs: boolean; flame: boolean; slits: boolean }][] = [
      ['happy', 0, { fangs: true, flame: false, slits: false }],
      ['neutral', 0, { fangs: true, flame: false, slits: true }],
      ['sad', 0, { fangs: false, flame: false, slits: true }],
      ['happy', 0.5, { fangs: false, flame: true, slits: true }],
    ];
    for (const [mood, fire, want] of cases) {
      const { face, ctx } = makeFace();
      face.set(mood, 1, 0, 0, 0, fire);
      const fills = ctx.calls('fill').map((c) => c.fillStyle);
      const got = { fangs: fills.includes('#fff5e5'), flame: fills.includes('#ff8d50'), slits: ctx.calls('ellipse').some((c) => c.fillStyle === '#45213b') };
      expect([mood, fire, got]).toEqual([mood, fire, want]);
    }
  });

  it('shows the dragon face over a screen only while breathing fire', () => {
    const { face, ctx } = makeFace();
    face.show('clock');
    face.set('happy', 1, 0, 0, 0, 0);
    expect(texts(ctx)).toHaveLength(1);
    face.set('happy', 1, 0, 0, 0, 0.5);
    expect(ctx.calls('fill').some((c) => c.fillStyle === '#ff8d50')).toBe(true);
  });
});
