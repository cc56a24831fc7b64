// DOM-free. The sky-note draft of the Together page: the strokes being drawn
// with their ink, undo history and caption, the shapes, and a reply that
// draws on the partner's drawing. One draft per pair, kept while the editor
// page lives.
import type { Keepsake, NoteMessage, SkyDrawing, SkyPoint, SkyShape } from '../../link';
import {
  HALF_HEART_TRACE, INK_MINT, INK_ROSE, SKY_CHECK_CONNECTION, SKY_MAX_STROKES, SKY_NO_ROOM, SKY_QUEUE_FAILED, SKY_REPLY_OPEN,
  SKY_STROKES_FULL, SKY_STROKE_KEEP, SKY_STROKE_POINTS, copyDrawing, encodeTrace, finishingHalf, replyBase, simplify, skyShape, twinkle,
} from '../../link';

export const CAPTION_MAX = 180;
const HISTORY_MAX = 20;

export interface SkyDraft {
  strokes: SkyDrawing;
  ink: number;
  /** The sample drawing shown until the owner draws or picks a shape. */
  sample: boolean;
  /** Just sent: the next change starts a new drawing. */
  sent: boolean;
  caption: string;
  keep: boolean;
  history: { strokes: SkyDrawing; sample: boolean }[];
  /** In a reply: how many of the strokes are the partner's, and the trace they came in. */
  base?: number;
  source?: string;
}

export function newDraft(): SkyDraft {
  return { strokes: skyShape('us'), ink: INK_ROSE, sample: true, sent: false, caption: '', keep: false, history: [] };
}

/** The drafts of one pair: the owner's own drawing and a reply in progress. */
export interface PairDrafts {
  pair: string | null;
  sky: SkyDraft;
  reply: SkyDraft | null;
}

export function newPairDrafts(pair: string | null): PairDrafts {
  return { pair, sky: newDraft(), reply: null };
}

export const isReply = (d: SkyDraft): boolean => d.source !== undefined;
/** Strokes the owner added (a sample has none). */
export const ownStrokes = (d: SkyDraft): number => (d.sample ? 0 : d.strokes.length - (d.base ?? 0));
/** A reply on the half heart: the two finish our heart. */
export const finishingHeart = (d: SkyDraft): boolean => d.source === HALF_HEART_TRACE;
/** The half-heart shape as it was picked, not drawn on. */
export const untouchedHalf = (d: SkyDraft): boolean => !isReply(d) && !d.sample && encodeTrace(d.strokes) === HALF_HEART_TRACE;

/**
 * Every change goes through here: it remembers the drawing for Undo, or,
 * right after a send, starts afresh (no caption, no history).
 */
export function change(d: SkyDraft, apply: () => void): void {
  if (d.sent) {
    d.sent = false;
    d.caption = '';
    d.history = [];
  } else {
    d.history.push({ strokes: copyDrawing(d.strokes), sample: d.sample });
    if (d.history.length > HISTORY_MAX) d.history.shift();
  }
  apply();
}

export function undo(d: SkyDraft): void {
  const last = d.history.pop();
  if (!last) return;
  d.strokes = last.strokes;
  d.sample = last.sample;
}

/** Keeps only the partner's strokes of a reply (none otherwise). */
export function clearOwn(d: SkyDraft): void {
  change(d, () => {
    d.strokes = d.strokes.slice(0, d.base ?? 0);
    d.sample = false;
  });
}

export function pickShape(d: SkyDraft, name: SkyShape, paired: boolean): void {
  change(d, () => {
    d.strokes = skyShape(name);
    d.sample = false;
    if (name === 'half' && !paired) d.ink = INK_MINT;
  });
}

export function addTwinkle(d: SkyDraft): void {
  if (d.strokes.length >= SKY_MAX_STROKES) return;
  change(d, () => {
    if (d.sample) d.strokes = [];
    d.sample = false;
    d.strokes.push(twinkle(d.strokes, d.ink));
  });
}

export function finishHeart(d: SkyDraft): void {
  if (d.strokes.length >= SKY_MAX_STROKES) return;
  change(d, () => {
    d.sample = false;
    d.strokes.push(finishingHalf(d.ink));
  });
}

const MIN_STEP = 0.4;
const MIN_LAST_STEP = 0.01;

/** Starts a stroke at `p`; the refusal to show when all strokes are in use, else null. */
export function startStroke(d: SkyDraft, p: SkyPoint): string | null {
  const fresh = d.sample || d.sent;
  if (!fresh && d.strokes.length >= SKY_MAX_STROKES) return SKY_STROKES_FULL;
  change(d, () => {
    if (fresh) d.strokes = d.strokes.slice(0, d.base ?? 0);
    d.sample = false;
    d.strokes.push({ ink: d.ink, points: [p] });
  });
  return null;
}

/** Adds a point to the stroke being drawn, skipping moves too small to see. */
export function extendStroke(d: SkyDraft, p: SkyPoint, last = false): void {
  const s = d.strokes.at(-1);
  if (!s) return;
  const q = s.points.at(-1)!;
  if (Math.hypot(p.x - q.x, p.y - q.y) < (last ? MIN_LAST_STEP : MIN_STEP)) return;
  s.points.push(p);
  if (s.points.length >= SKY_STROKE_POINTS) s.points = simplify([s], SKY_STROKE_KEEP)[0]!.points;
}

/**
 * Starts drawing on the partner's drawing: null when started, else why not
 * (another reply is open, or the drawing has no room).
 */
export function startReply(p: PairDrafts, trace: string): string | null {
  if (p.reply && p.reply.source !== trace) return SKY_REPLY_OPEN;
  if (p.reply) return null;
  const base = replyBase(trace);
  if (!base) return SKY_NO_ROOM;
  p.reply = {
    strokes: base, ink: base.at(-1)?.ink === INK_MINT ? INK_ROSE : INK_MINT, sample: false, sent: false, caption: '', keep: false, history: [],
    base: base.length, source: trace,
  };
  return null;
}

/** The words that go with a drawing when the owner wrote none. */
export function defaultCaption(d: SkyDraft, trace: string): string {
  if (finishingHeart(d)) return 'There. Our heart ♥';
  if (isReply(d)) return 'Look what we drew together ♥';
  if (trace === HALF_HEART_TRACE) return 'I drew my half. Will you finish our heart?';
  return 'I drew you a little piece of my sky ♥';
}

/** The local date as YYYY-MM-DD. */
export function localDay(now: number): string {
  const d = new Date(now);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export interface SendFacts {
  /** The pair the draft belongs to, and the active one now. */
  pair: string | null;
  pairNow: string | null;
  paused: boolean;
  now: number;
  send(m: NoteMessage): boolean;
}

export type SkySent = { ok: true; keep: boolean } | { ok: false; message: string };

/** Queues the draft as a tender note with its trace; a refusal keeps the draft as it is. */
export function sendDraft(d: SkyDraft, f: SendFacts): SkySent {
  const trace = encodeTrace(d.strokes);
  if (f.pair === null || f.pair !== f.pairNow || f.paused || !trace || d.sent || ownStrokes(d) === 0) return { ok: false, message: SKY_CHECK_CONNECTION };
  const m: NoteMessage = { k: 'note', t: d.caption.trim().slice(0, CAPTION_MAX) || defaultCaption(d, trace), tone: 'tender', trace };
  if (d.keep) m.keepsake = { day: localDay(f.now), mark: finishingHeart(d) ? 'heart' : 'star' } satisfies Keepsake;
  if (!f.send(m)) return { ok: false, message: SKY_QUEUE_FAILED };
  const keep = d.keep;
  d.sent = true;
  d.history = [];
  d.keep = false;
  return { ok: true, keep };
}
