// A sealed note in a message list: a sky note, a memory or a whisper stays
// closed until the owner opens it; a sky note then shows its drawing with
// Replay, Play on desk and, on the partner's drawing, Add to it.
import type { PartnerPort } from '../../link';
import { SKY_HEIGHT, SKY_RESUME_TO_DRAW, SKY_WIDTH, askDesk, playSky, traceHasRoom, validTrace } from '../../link';
import { el, isReducedMotion } from '../../shared';
import { attrs, button, statusLine } from '../controls';
import type { Editor } from '../editor';
import { deskAnswerText, replyToSkyNote } from './skySection';

export interface SealedNote {
  t: string;
  tone?: string;
  trace?: unknown;
  keepsake?: unknown;
}

export interface SealedNoteOptions {
  /** The note is the partner's (drawing together is offered on it). */
  fromPartner: boolean;
  /** The pair when the list was drawn: drawing together needs it unchanged. */
  pairDrawn: string | null;
}

export type SealedKind = 'sky note' | 'memory' | 'whisper';

/** What a toned note is sealed as; null for a note without a tone. */
export function sealedKind(n: SealedNote): SealedKind | null {
  if (!n.tone) return null;
  if (n.tone === 'tender' && validTrace(n.trace)) return 'sky note';
  if (n.keepsake !== undefined) return 'memory';
  return 'whisper';
}

const canDrawTogether = (p: PartnerPort, pairDrawn: string | null) => p.paired() && !p.paused() && p.pairKey() === pairDrawn;

/** The closed note with its "Open …" button; null for a note that is not sealed. */
export function sealedNoteView(ed: Editor, n: SealedNote, o: SealedNoteOptions): HTMLElement | null {
  const kind = sealedKind(n);
  if (!kind) return null;
  const body = el('div', { class: 'sealed-body', hidden: true }, el('p', { class: 'sealed-text', text: n.t }));
  const toggle = button(`Open ${kind}`, () => {
    body.hidden = !body.hidden;
    toggle.textContent = `${body.hidden ? 'Open' : 'Hide'} ${kind}`;
    attrs(toggle, { 'aria-expanded': body.hidden ? 'false' : 'true' });
    if (!body.hidden) play();
  }, { cls: 'quiet' });
  attrs(toggle, { 'aria-expanded': 'false' });

  let canvas: HTMLCanvasElement | null = null;
  const status = statusLine('hint sealed-status');
  const trace = kind === 'sky note' ? (n.trace as string) : null;
  const play = () => {
    if (canvas && trace) playSky(canvas, trace, { reduced: isReducedMotion(ed.cfg, ed.doc.defaultView?.matchMedia?.bind(ed.doc.defaultView)) });
  };
  if (trace) {
    canvas = el('canvas', { class: 'sky-canvas sealed-drawing', width: SKY_WIDTH * 2, height: SKY_HEIGHT * 2 });
    attrs(canvas, { role: 'img', 'aria-label': 'Drawing from a sky note' });
    const buttons = el('div', { class: 'sky-play' }, button('Replay', play), button('Play on desk', async () => {
      status.textContent = 'Asking your pet…';
      status.textContent = deskAnswerText(await askDesk({ trace }));
    }));
    if (o.fromPartner && traceHasRoom(trace) && !ed.partner.paused()) {
      buttons.append(button('Add to it', () => {
        if (!canDrawTogether(ed.partner, o.pairDrawn)) {
          status.textContent = SKY_RESUME_TO_DRAW;
          return;
        }
        const why = replyToSkyNote(ed, trace);
        if (why) status.textContent = why;
      }));
    }
    body.append(canvas, buttons, status);
  }
  return el('div', { class: `sealed sealed-${kind.replace(' ', '-')}` }, toggle, body);
}
