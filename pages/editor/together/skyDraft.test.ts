import { describe, expect, it } from 'vitest';
import type { NoteMessage } from '../../link';
import { HALF_HEART_TRACE, INK_MINT, INK_ROSE, decodeTrace, encodeTrace, skyShape } from '../../link';
import {
  addTwinkle, change, clearOwn, defaultCaption, extendStroke, finishHeart, newDraft, newPairDrafts, ownStrokes, pickShape, sendDraft,
  startReply, startStroke, undo, untouchedHalf, type SkyDraft,
} from './skyDraft';

const NOW = new Date(2026, 4, 7, 12).getTime();
const pt = (x: number, y = 50, t = 0) => ({ x, y, t });
const draw = (d: SkyDraft, n = 1) => {
  for (let i = 0; i < n; i++) {
    expect(startStroke(d, pt(10 + i, 20, i * 100))).toBeNull();
    extendStroke(d, pt(40 + i, 120, i * 100 + 50), true);
  }
};
const facts = (sent: NoteMessage[], o: Partial<{ pairNow: string | null; paused: boolean; queues: boolean }> = {}) => ({
  pair: 'pair-1', pairNow: o.pairNow === undefined ? 'pair-1' : o.pairNow, paused: o.paused ?? false, now: NOW,
  send: (m: NoteMessage) => (o.queues === false ? false : (sent.push(m), true)),
});

describe('the draft', () => {
  it('starts from the sample; the first stroke replaces it and Undo brings it back', () => {
    const d = newDraft();
    expect(d.sample).toBe(true);
    expect(ownStrokes(d)).toBe(0);
    draw(d);
    expect(d.strokes).toHaveLength(1);
    expect(ownStrokes(d)).toBe(1);
    undo(d);
    expect(d).toMatchObject({ sample: true, strokes: skyShape('us') });
  });

  it('keeps at most 20 steps of history', () => {
    const d = newDraft();
    draw(d);
    for (let i = 0; i < 25; i++) (i % 2 ? addTwinkle(d) : clearOwn(d));
    expect(d.history.length).toBe(20);
    for (let i = 0; i < 20; i++) undo(d);
    // The five oldest steps were dropped: Undo goes back to the fifth (a cleared sky), not to the drawn stroke.
    expect(d.history).toEqual([]);
    expect(d.strokes).toEqual([]);
  });

  it('skips moves under 0.4 units and thins a stroke that reaches 1024 points to 512', () => {
    const d = newDraft();
    startStroke(d, pt(0));
    extendStroke(d, pt(0.3));
    extendStroke(d, pt(0.35), true);
    expect(d.strokes[0]!.points.map((p) => p.x)).toEqual([0, 0.35]);
    for (let i = 1; i <= 1022; i++) extendStroke(d, pt(i % 2 ? 100 : 0.35, (i * 0.19) % 198, i));
    expect(d.strokes[0]!.points).toHaveLength(512);
  });

  it('refuses a 17th stroke with its reason; a sent drawing starts afresh', () => {
    const d = newDraft();
    draw(d, 16);
    expect(startStroke(d, pt(5))).toBe('All 16 strokes are in use. Undo a stroke to keep drawing.');
    addTwinkle(d);
    expect(d.strokes).toHaveLength(16);
    d.sent = true;
    d.caption = 'old words';
    expect(startStroke(d, pt(5))).toBeNull();
    expect(d).toMatchObject({ sent: false, caption: '', history: [] });
    expect(d.strokes).toHaveLength(1);
  });

  it('the half heart: Mint without a pair, recognised until drawn on, and finished by its other half', () => {
    const d = newDraft();
    pickShape(d, 'half', false);
    expect(d.ink).toBe(INK_MINT);
    expect(untouchedHalf(d)).toBe(true);
    finishHeart(d);
    expect(untouchedHalf(d)).toBe(false);
    expect(decodeTrace(encodeTrace(d.strokes))!.map((s) => s.ink)).toEqual([0, 1, 4, INK_MINT]);
  });
});

describe('drawing on the partner’s drawing', () => {
  it('starts with the partner’s strokes in ms of their playback and the other ink', () => {
    const p = newPairDrafts('pair-1');
    expect(startReply(p, HALF_HEART_TRACE)).toBeNull();
    const r = p.reply!;
    expect(r).toMatchObject({ base: 3, source: HALF_HEART_TRACE, ink: INK_MINT, sample: false });
    expect(r.strokes.at(-1)!.points.at(-1)!.t).toBe(1400 + 23 * (41 + 9 + 9) + 160 * 3);
    expect(ownStrokes(r)).toBe(0);
    clearOwn(r);
    expect(r.strokes).toHaveLength(3);
  });

  const refusals: [string, (p: ReturnType<typeof newPairDrafts>) => void, string, string][] = [
    ['another reply is open', (p) => void startReply(p, HALF_HEART_TRACE), encodeTrace(skyShape('star'))!, 'Finish or cancel the drawing in Sky notes first.'],
    ['the drawing has 16 strokes', () => {}, encodeTrace(Array.from({ length: 16 }, (_, i) => ({ ink: 0, points: [pt(i * 20), pt(i * 20 + 5)] })))!, 'This drawing has no room for more strokes.'],
    ['the trace does not decode', () => {}, 'AQ', 'This drawing has no room for more strokes.'],
  ];
  it.each(refusals)('is refused when %s', (_name, before, trace, why) => {
    const p = newPairDrafts('pair-1');
    before(p);
    expect(startReply(p, trace)).toBe(why);
  });

  it('takes Rose after a Mint stroke', () => {
    const p = newPairDrafts('pair-1');
    startReply(p, encodeTrace([{ ink: INK_MINT, points: [pt(1), pt(9)] }])!);
    expect(p.reply!.ink).toBe(INK_ROSE);
  });
});

describe('sending', () => {
  it('queues a tender note with the trace and a keepsake, then marks the draft sent', () => {
    const d = newDraft();
    draw(d, 2);
    d.caption = '  hello  ';
    d.keep = true;
    const sent: NoteMessage[] = [];
    expect(sendDraft(d, facts(sent))).toEqual({ ok: true, keep: true });
    expect(sent).toEqual([{ k: 'note', t: 'hello', tone: 'tender', trace: encodeTrace(d.strokes), keepsake: { day: '2026-05-07', mark: 'star' } }]);
    expect(d).toMatchObject({ sent: true, history: [], keep: false });
    expect(sendDraft(d, facts(sent))).toEqual({ ok: false, message: 'Check your connection in Together before sending.' });
  });

  const refused: [string, Parameters<typeof facts>[1], string][] = [
    ['the pair changed', { pairNow: 'pair-2' }, 'Check your connection in Together before sending.'],
    ['there is no pair', { pairNow: null }, 'Check your connection in Together before sending.'],
    ['delivery is paused', { paused: true }, 'Check your connection in Together before sending.'],
    ['the queue refuses it', { queues: false }, 'Couldn’t queue this drawing. Your draft is still here.'],
  ];
  it.each(refused)('keeps the draft when %s', (_name, o, message) => {
    const d = newDraft();
    draw(d);
    const before = structuredClone(d);
    const sent: NoteMessage[] = [];
    expect(sendDraft(d, facts(sent, o))).toEqual({ ok: false, message });
    expect(sent).toEqual([]);
    expect(d).toEqual(before);
  });

  it('says something of its own when the owner wrote nothing', () => {
    const half = newDraft();
    pickShape(half, 'half', true);
    expect(defaultCaption(half, HALF_HEART_TRACE)).toBe('I drew my half. Will you finish our heart?');
    const p = newPairDrafts('pair-1');
    startReply(p, HALF_HEART_TRACE);
    expect(defaultCaption(p.reply!, 'x')).toBe('There. Our heart ♥');
    const q = newPairDrafts('pair-1');
    startReply(q, encodeTrace(skyShape('star'))!);
    expect(defaultCaption(q.reply!, 'x')).toBe('Look what we drew together ♥');
    const own = newDraft();
    draw(own);
    change(own, () => {});
    expect(defaultCaption(own, encodeTrace(own.strokes)!)).toBe('I drew you a little piece of my sky ♥');
  });
});
