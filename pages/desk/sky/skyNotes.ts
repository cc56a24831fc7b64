// Sky notes on the desk: the partner's drawing (or the editor's preview)
// traced in the sky bubble while the pet's hand follows the pen, with the
// buttons to replay it, read its words, hug back or draw on it together.
import type { PartnerNote } from '../../link';
import { SKY_REPLY_CHANNEL, SKY_MAX_STROKES, decodeTrace, playSky, stopSky } from '../../link';
import { offerHandoff } from '../../shared';
import type { Behaviour } from '../behaviour/behaviour';
import type { BubbleButton } from '../speech/types';
import { noteAge } from './noteAge';

export interface SkyNotes {
  /** Plays a drawing, from a received note or (note null) the editor's preview; false when refused. */
  play(trace: string, note: PartnerNote | null): boolean;
}

/** What the page gives the sky notes: the bubble's parts and the play strip. */
export interface SkyDeskSeams {
  bubble: HTMLElement | null;
  drawing: HTMLCanvasElement | null;
  closeStrip(): void;
  openEditor(page: string): void;
}

const seams = new WeakMap<Behaviour, SkyDeskSeams>();

/** The page hands over the bubble's drawing and the play strip once they exist. */
export function installSkyNotes(b: Behaviour, s: SkyDeskSeams): void {
  seams.set(b, s);
}

function seamsOf(b: Behaviour): SkyDeskSeams {
  const known = seams.get(b);
  if (known) return known;
  const doc = (globalThis as { document?: Document }).document;
  return {
    bubble: doc?.getElementById('bubble') ?? null,
    drawing: (doc?.getElementById('drawing') as HTMLCanvasElement | null) ?? null,
    closeStrip: () => {
      b.ui.stripOpen = false;
    },
    openEditor: () => undefined,
  };
}

/** A sky note is on show in the bubble. */
export function skyNoteShowing(b: Behaviour): boolean {
  const bubble = seamsOf(b).bubble;
  return bubble !== null && bubble.classList.contains('sky') && bubble.classList.contains('on');
}

const BUBBLE_SECONDS = 23;

export function createSkyNotes(b: Behaviour): SkyNotes {
  const S = b.state;
  const P = b.placement;
  const c = b.ctx;

  const refused = (fromNote: boolean): boolean =>
    S.dnd || S.away !== null || P.held || P.falling || P.hidden || P.ghost || b.ui.menuOpen || S.offer !== null || (!fromNote && c.mode() !== '');

  const trace = (t: string, drawing: HTMLCanvasElement, bubble: HTMLElement | null, done: () => void): void => {
    bubble?.classList.add('sky');
    drawing.hidden = false;
    playSky(drawing, t, {
      reduced: b.reduced(),
      move: (pen) => {
        S.pen = pen ?? undefined;
      },
      done() {
        S.pen = undefined;
        done();
      },
    });
  };

  const play = (t: string, note: PartnerNote | null): boolean => {
    const d = decodeTrace(t);
    const s = seamsOf(b);
    if (!d || !s.drawing || refused(note !== null)) return false;
    const drawing = s.drawing;
    const pairAtStart = b.partner.pairKey();
    const finished = () => {
      c.setMood('love', 4);
      c.pulse(2);
      if (!b.reduced()) {
        b.quirk('shy');
        c.emit('heart', { x: 0.91, y: 2.32 });
      }
    };
    const show = (): boolean => {
      const buttons: BubbleButton[] = [['Replay', replay]];
      if (note) {
        buttons.push(['Read note', () => readNote(note)]);
        if (b.partner.paired() && !b.partner.paused()) {
          buttons.push(['Send hug', sendHug]);
          if (d.length < SKY_MAX_STROKES) buttons.push(['Add to it', addToIt]);
        }
      } else buttons.push(['Close', () => c.hush()]);
      const shown = c.say('Sky note', BUBBLE_SECONDS, { force: true, asking: true, buttons, partner: note !== null, readable: note !== null, literal: true });
      if (!shown) return false;
      c.setMood('curious', 6);
      c.pulse(2);
      trace(t, drawing, s.bubble, finished);
      // The bubble grew by the drawing: let the layout measure it again.
      b.speech?.retell('Sky note');
      return true;
    };
    const replay = () => {
      if (!skyNoteShowing(b)) {
        show();
        return;
      }
      S.sayT = BUBBLE_SECONDS;
      trace(t, drawing, s.bubble, finished);
    };
    const sendHug = () => {
      const ok = b.partner.pairKey() === pairAtStart && b.partner.gesture('hug');
      c.say(ok ? 'Hug queued ♥' : 'Couldn’t send a hug', 2.5, { force: true });
    };
    const addToIt = () => {
      const valid = () => b.partner.pairKey() === pairAtStart && !b.partner.paused() && d.length < SKY_MAX_STROKES;
      const offered = valid() && offerHandoff(SKY_REPLY_CHANNEL, t, valid);
      s.openEditor(offered ? 'sky-reply' : 'together');
    };
    const readNote = (n: PartnerNote) => {
      stopSky(drawing);
      S.pen = undefined;
      const buttons: BubbleButton[] = [['Replay', replay]];
      if (b.partner.paired()) buttons.push(['Reply', () => b.speech?.openReply((text) => b.partner.note(text, { reply: true }))]);
      c.say(n.t, Math.max(14, 4 + 0.15 * n.t.length), {
        force: true, kind: 'live', literal: true, head: `from {giver} · ${noteAge(b.clock.now(), n.at)}`, buttons,
      });
    };

    s.closeStrip();
    b.setAct('idle');
    c.hush();
    b.desk.summon(25);
    S.touchAt = b.clock.now();
    S.directT = 4;
    return show();
  };

  return { play };
}
