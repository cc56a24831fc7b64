// DOM-free. What the editor may ask of the desk on the preview channel: play
// a sky note's drawing, a preview visit of Mint, or the shared jar with its
// pieces. Anything else is no request at all and gets no answer.
import { isPlainObject } from '../../shared';

export const PREVIEW_CHANNEL = 'nibbo.sky.preview';

/** The jar's piece kinds the editor may send, and the counts each may have. */
export const JAR_PIECES = ['hug', 'days', 'gift', 'night'] as const;
const PIECE_MAX = 1_000_000;
/** Longer than any drawing the editor makes. */
const TRACE_MAX = 1000;

export type PreviewRequest =
  | { request: string; kind: 'trace'; trace: string }
  | { request: string; kind: 'visit' }
  | { request: string; kind: 'jar'; pieces: Record<string, number> };

/** The answer to a request: whether it played. */
export interface PreviewAnswer {
  request: string;
  played: boolean;
}

const REQUEST_ID = /^[0-9a-f]{16}$/;

/** The request in a channel message, or null when it is malformed. */
export function readPreviewRequest(data: unknown): PreviewRequest | null {
  if (!isPlainObject(data)) return null;
  const request = data['request'];
  if (typeof request !== 'string' || !REQUEST_ID.test(request)) return null;
  const trace = data['trace'];
  const preview = data['preview'];
  if (trace !== undefined) {
    if (preview !== undefined || typeof trace !== 'string' || trace === '' || trace.length > TRACE_MAX) return null;
    return { request, kind: 'trace', trace };
  }
  if (preview === 'visit') return { request, kind: 'visit' };
  if (preview === 'jar' && isPlainObject(data['pieces'])) return { request, kind: 'jar', pieces: jarPieces(data['pieces']) };
  return null;
}

/** The pieces the jar keeps: its own kinds with a whole count from 1 to 1000000; the rest is dropped. */
export function jarPieces(raw: Record<string, unknown>): Record<string, number> {
  const out: Record<string, number> = {};
  for (const k of JAR_PIECES) {
    const n = Object.hasOwn(raw, k) ? raw[k] : undefined;
    if (typeof n === 'number' && Number.isSafeInteger(n) && n >= 1 && n <= PIECE_MAX) out[k] = n;
  }
  return out;
}
