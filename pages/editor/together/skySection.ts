// The Together page's sky notes: drawing one in light for the partner (or,
// without a pair, for the owner's own desk), the shapes to start from,
// drawing on the partner's drawing together, and playing a drawing here or
// on the desk.
import type { DeskAnswer, SkyShape } from '../../link';
import {
  SKY_HEIGHT, SKY_INKS, SKY_MAX_STROKES, SKY_PAUSED, SKY_REPLY_CHANNEL, SKY_REPLY_MISSING, SKY_REPLY_OPENING, SKY_SHAPES, SKY_STROKES_FULL,
  SKY_WIDTH, askDesk, drawSky, encodeTrace, playSky, stopSky, traceHasRoom,
} from '../../link';
import { el, isReducedMotion, takeHandoff } from '../../shared';
import { attrs, button, statusLine, uid } from '../controls';
import type { Editor } from '../editor';
import {
  CAPTION_MAX, addTwinkle, clearOwn, extendStroke, finishHeart, finishingHeart, isReply, newPairDrafts, ownStrokes, pickShape, sendDraft,
  startReply, startStroke, undo, untouchedHalf, type PairDrafts, type SkyDraft,
} from './skyDraft';

const HALF_CAPTION = 'I drew my half. Will you finish our heart?';

// The drafts live as long as the editor page, one pair at a time: a new
// pair starts from fresh drafts, so nothing drawn for one partner reaches another.
const drafts = new WeakMap<Editor, PairDrafts>();

/** The drafts of the active pair (fresh when the pair changed). */
export function skyDrafts(ed: Editor): PairDrafts {
  const pair = ed.partner.pairKey();
  let d = drafts.get(ed);
  if (!d || d.pair !== pair) {
    d = newPairDrafts(pair);
    drafts.set(ed, d);
  }
  return d;
}

/**
 * Starts drawing on a received drawing and shows it in Sky notes; the
 * refusal text instead when it cannot start.
 */
export function replyToSkyNote(ed: Editor, trace: string): string | null {
  const why = startReply(skyDrafts(ed), trace);
  if (why) return why;
  ed.together = 'Sky notes';
  ed.showPage('Together');
  ed.doc.querySelector<HTMLCanvasElement>('.sky-canvas')?.focus();
  return null;
}

/** What the status line says to the desk's answer. */
export function deskAnswerText(a: DeskAnswer): string {
  switch (a) {
    case 'played':
      return 'Playing on your desk';
    case 'busy':
      return 'Your pet is busy. Try again after quiet time or the current activity.';
    case 'silent':
      return 'Open the desktop pet to play it there. You can still play it here.';
    case 'unavailable':
      return 'Open Together in the desktop app for this preview.';
  }
}

export function skySection(ed: Editor): HTMLElement {
  const partner = ed.partner;
  const paired = partner.paired();
  const pairs = skyDrafts(ed);
  const draft = (): SkyDraft => pairs.reply ?? pairs.sky;
  const reduced = () => isReducedMotion(ed.cfg, ed.doc.defaultView?.matchMedia?.bind(ed.doc.defaultView));
  let drawing = false;

  const headId = uid('sky');
  const intro = el('p', { class: 'lead' });
  const status = statusLine('hint sky-status');
  const say = (text: string, problem = false) => {
    status.replaceChildren(text);
    status.classList.toggle('problem', problem);
  };

  // The reply bar.
  const replyName = el('strong');
  const replyHint = el('span');
  const replyBar = el('div', { class: 'sky-reply' }, replyName, replyHint, button('Cancel', () => {
    pairs.reply = null;
    say('');
    refresh();
  }, { cls: 'quiet' }));

  // Tools.
  const inks = SKY_INKS.map((ink, i) => {
    const b = button('', () => {
      draft().ink = i;
      refresh();
    }, { cls: 'sky-ink', label: ink.name, title: ink.name });
    b.style.setProperty('--ink', ink.colour);
    return b;
  });
  const inkGroup = attrs(el('div', { class: 'sky-inks' }, ...inks), { role: 'group', 'aria-label': 'Drawing color' });
  const twinkleBtn = button('Twinkle', () => edit(() => addTwinkle(draft())));
  const finishBtn = button('Finish heart', () => {
    edit(() => finishHeart(draft()));
    playHere();
  });
  const undoBtn = button('Undo', () => edit(() => undo(draft())));
  const clearBtn = button('Clear', () => edit(() => clearOwn(draft())));
  const tools = el('div', { class: 'sky-tools' }, inkGroup, twinkleBtn, finishBtn, undoBtn, clearBtn);

  // The drawing area.
  const canvas = el('canvas', { class: 'sky-canvas', width: SKY_WIDTH * 2, height: SKY_HEIGHT * 2, tabIndex: 0 });
  attrs(canvas, { role: 'img', 'aria-label': 'Draw a sky note. You can also pick one of the shapes below.' });
  const show = () => {
    stopSky(canvas);
    // The draft's times are milliseconds, not 0…1: draw it whole.
    drawSky(canvas, draft().strokes, Infinity);
  };

  // Shapes.
  const shapes = SKY_SHAPES.map((s) => button(s.label, () => shape(s.name), { title: `Start with ${s.label}` }));
  const shapeGroup = attrs(el('div', { class: 'sky-shapes' }, ...shapes), { role: 'group', 'aria-label': 'Replace drawing with a shape' });
  const shape = (name: SkyShape) => {
    edit(() => pickShape(draft(), name, paired));
    if (name === 'half') say(paired ? 'Your partner can draw the other half and send it back.' : 'Try Finish heart to see how the two halves meet.');
  };

  // Playing and sending.
  const playHereBtn = button('Play here', () => playHere());
  const playDeskBtn = button('Play on desk', () => void playOnDesk());
  const captionId = uid('sky-caption');
  const caption = el('input', { id: captionId, type: 'text', maxLength: CAPTION_MAX, class: 'sky-caption' });
  attrs(caption, { 'aria-label': 'Caption' });
  caption.addEventListener('input', () => {
    draft().caption = caption.value;
  });
  const keepId = uid('sky-keep');
  const keep = el('input', { id: keepId, type: 'checkbox' });
  keep.addEventListener('change', () => {
    draft().keep = keep.checked;
  });
  const keepLabel = el('label', { class: 'check', htmlFor: keepId, title: 'Save a copy for both of you when you send' }, keep, el('span', { text: 'Keep in our jar' }));
  const sendBtn = button('Send sky note', () => send(), { cls: 'primary' });
  const pausedLine = el('p', { class: 'hint', text: SKY_PAUSED });
  const connectBtn = button('Connect with your partner', () => ed.showPage('Connect'));
  const sendRow = el('div', { class: 'sky-send' });
  if (paired) sendRow.append(caption, keepLabel, sendBtn, pausedLine);
  else sendRow.append(connectBtn);

  const box = el('section', { class: 'group sky-notes' },
    el('h3', { id: headId, text: 'Sky notes' }), intro, replyBar, tools, canvas, shapeGroup,
    el('div', { class: 'sky-play' }, playHereBtn, playDeskBtn), sendRow, status);
  attrs(box, { 'aria-labelledby': headId });

  const edit = (apply: () => void) => {
    if (drawing) return;
    apply();
    refresh();
  };

  function refresh(): void {
    const d = draft();
    const reply = isReply(d);
    const own = ownStrokes(d);
    const heart = finishingHeart(d);
    const half = untouchedHalf(d);
    const paused = partner.paused();
    intro.textContent = reply
      ? 'Your partner’s strokes play first, then yours. The original drawing stays in Messages.'
      : paired
        ? 'Draw with light. Your partner can open the seal and watch their robot trace your strokes.'
        : 'Try a little love letter in light. Draw here or pick a shape, then watch your robot trace it on your desk.';
    replyBar.hidden = !reply;
    replyName.textContent = heart ? 'Our heart' : 'Our sky';
    replyHint.textContent = own > 0 ? 'Ready to send back.' : heart ? 'Draw your half or use Finish heart.' : 'Add a stroke or a twinkle.';
    inks.forEach((b, i) => attrs(b, { 'aria-pressed': i === d.ink ? 'true' : 'false' }));
    const showFinish = (heart && own === 0) || (half && !paired);
    finishBtn.hidden = !showFinish;
    twinkleBtn.hidden = showFinish;
    twinkleBtn.disabled = drawing || d.strokes.length >= SKY_MAX_STROKES;
    finishBtn.disabled = drawing || d.strokes.length >= SKY_MAX_STROKES;
    undoBtn.disabled = drawing || d.history.length === 0;
    clearBtn.disabled = drawing || own === 0;
    for (const b of inks) b.disabled = drawing;
    shapeGroup.hidden = reply;
    for (const b of shapes) b.disabled = drawing;
    playHereBtn.disabled = playDeskBtn.disabled = drawing || d.strokes.length === 0;
    caption.value = d.caption;
    caption.placeholder = half ? HALF_CAPTION : 'Add a few words, if you like';
    keep.checked = d.keep;
    caption.disabled = keep.disabled = drawing || paused;
    sendBtn.textContent = reply ? 'Send back' : 'Send sky note';
    sendBtn.disabled = drawing || !paired || paused || d.sent || own === 0;
    pausedLine.hidden = !paused;
    show();
  }

  function playHere(): void {
    const trace = encodeTrace(draft().strokes);
    if (!trace) return;
    say('Preview only');
    playSky(canvas, trace, { reduced: reduced(), done: () => say('Preview finished') });
  }

  async function playOnDesk(): Promise<void> {
    const trace = encodeTrace(draft().strokes);
    if (!trace) return;
    say('Asking your pet…');
    const answer = await askDesk({ trace });
    if (box.isConnected) say(deskAnswerText(answer), answer !== 'played');
  }

  function send(): void {
    const d = draft();
    const r = sendDraft(d, { pair: pairs.pair, pairNow: partner.pairKey(), paused: partner.paused(), now: ed.clock.now(), send: (m) => partner.send(m) });
    if (!r.ok) {
      say(r.message, true);
      return;
    }
    if (isReply(d)) {
      pairs.reply = null;
      ed.status('Your drawing together is queued.');
      ed.together = 'Messages';
      ed.showPage('Together');
      return;
    }
    refresh();
    status.replaceChildren(r.keep ? 'Queued for your partner and Our jar. ' : 'Queued for your partner. ', button('View messages', () => {
      ed.together = 'Messages';
      ed.showPage('Together');
    }, { cls: 'quiet' }));
    status.classList.remove('problem');
  }

  // Drawing with the pointer: the primary button, one pointer at a time.
  let pointer: number | null = null;
  const at = (e: PointerEvent) => {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.min(SKY_WIDTH, Math.max(0, ((e.clientX - r.left) / (r.width || 1)) * SKY_WIDTH)),
      y: Math.min(SKY_HEIGHT, Math.max(0, ((e.clientY - r.top) / (r.height || 1)) * SKY_HEIGHT)),
      t: e.timeStamp,
    };
  };
  canvas.addEventListener('pointerdown', (e) => {
    if (pointer !== null || e.button !== 0 || !e.isPrimary) return;
    const why = startStroke(draft(), at(e));
    if (why) {
      say(why, true);
      return;
    }
    e.preventDefault();
    pointer = e.pointerId;
    drawing = true;
    canvas.setPointerCapture?.(e.pointerId);
    if (status.textContent === SKY_STROKES_FULL) say('');
    refresh();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerId !== pointer) return;
    const events = e.getCoalescedEvents?.() ?? [];
    for (const c of events.length ? events : [e]) extendStroke(draft(), at(c));
    show();
  });
  const end = (e: PointerEvent) => {
    if (e.pointerId !== pointer) return;
    extendStroke(draft(), at(e), true);
    pointer = null;
    drawing = false;
    refresh();
  };
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
  canvas.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === 'z') {
      e.preventDefault();
      edit(() => undo(draft()));
    }
  });

  refresh();

  // Opened from the desk's "Add to it": take the drawing it offers.
  if (ed.pendingSkyReply) {
    ed.pendingSkyReply = false;
    say(SKY_REPLY_OPENING);
    const pairAt = pairs.pair;
    void takeHandoff(SKY_REPLY_CHANNEL).then((value) => {
      if (!box.isConnected) return;
      const usable = typeof value === 'string' && partner.paired() && !partner.paused() && partner.pairKey() === pairAt && traceHasRoom(value);
      if (!usable) {
        say(SKY_REPLY_MISSING, true);
        return;
      }
      const why = startReply(pairs, value);
      if (why) say(why, true);
      else {
        say('');
        refresh();
        canvas.focus();
      }
    });
  }
  return box;
}
