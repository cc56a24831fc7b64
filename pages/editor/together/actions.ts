// Together's Actions and Mood sections: gestures and moods played on the
// preview first and sent once confirmed, gifts sent on the first click, and
// visits, calling the pet home and good night. Each goes to the pet window,
// which sends it.
import { el, icon } from '../../shared';
import { attrs, button, group, statusLine } from '../controls';
import type { Editor } from '../editor';
import { CHECK_CONNECTION, petAsker, type PetAsker, type PetRequest } from './askPet';
import { GESTURE_CHOICES, GIFT_CHOICES, MOOD_CHOICES } from './choices';
import { currentMood } from './partnerStatus';

export const PAUSED_LINE = 'Resume delivery to send a gesture or mood.';

interface SendContext {
  ed: Editor;
  asker: PetAsker;
  line: HTMLElement;
  /** The pair the page was drawn for. */
  pair: string | null;
}

function sendContext(ed: Editor): SendContext {
  const line = statusLine('status send-status');
  const asker = petAsker({ store: ed.store, win: ed.doc.defaultView ?? window, now: () => ed.clock.now(), signal: ed.signal });
  return { ed, asker, line, pair: ed.partner.pairKey() };
}

function say(c: SendContext): (text: string, problem: boolean) => void {
  return (text, problem) => {
    c.line.textContent = text;
    c.line.classList.toggle('problem', problem);
  };
}

function send(c: SendContext, request: PetRequest): void {
  const link = c.ed.partner;
  if (link.pairKey() !== c.pair || link.paused()) {
    say(c)(CHECK_CONNECTION, true);
    return;
  }
  c.asker.ask(request, say(c));
}

/** A confirmation bar under the tiles: the primary button takes the focus; both give it back. */
function confirmBar(holder: HTMLElement, label: string, from: HTMLElement, onConfirm: () => void): void {
  const close = () => {
    holder.replaceChildren();
    from.focus();
  };
  const yes = button(label, () => {
    close();
    onConfirm();
  }, { cls: 'primary' });
  holder.replaceChildren(el('div', { class: 'bar confirm-send' }, yes, button('Cancel', close)));
  yes.focus();
}

function tile(text: string, iconName: Parameters<typeof icon>[0], onClick: (b: HTMLButtonElement) => void): HTMLButtonElement {
  const b: HTMLButtonElement = button(el('span', { text }), () => onClick(b), { cls: 'action-tile', icon: iconName });
  return b;
}

export function drawActions(ed: Editor): void {
  if (ed.partner.paused()) {
    ed.panel.append(el('p', { class: 'paused-line', text: PAUSED_LINE }));
    return;
  }
  const c = sendContext(ed);
  const confirm = el('div', { class: 'confirm-holder' });
  const gestures = el('div', { class: 'tiles' }, ...GESTURE_CHOICES.map((g) =>
    tile(g.label, g.icon, (b) => {
      ed.preview.tryOut(g.tryOut);
      confirmBar(confirm, g.send, b, () => send(c, { gesture: g.key }));
    })));
  const gifts = el('div', { class: 'tiles' }, ...GIFT_CHOICES.map((g) => {
    const b = tile(g.label, g.icon, () => send(c, { gift: g.key }));
    const play = () => ed.preview.tryOut(g.tryOut);
    b.addEventListener('pointerenter', play);
    b.addEventListener('focus', play);
    return b;
  }));
  ed.panel.append(
    group('Quick actions', null, gestures, confirm),
    group('Send a gift', null, gifts),
    group('Be together', null, el('div', { class: 'tiles' },
      tile('Visit their pet', 'visit', () => send(c, { action: 'visit' })),
      tile('Call my pet home', 'home', () => send(c, { action: 'home' })),
      tile('Say good night', 'night', () => send(c, { action: 'night' })),
    )),
    c.line,
    el('section', { class: 'hand-in-hand' },
      el('div', { class: 'hearts' }, icon('love'), icon('love')),
      el('h3', { text: 'Two hearts, one beat' }),
      el('p', { text: 'When you’re both online, hold your pets still for two seconds. Keep holding together to see both hearts.' }),
    ),
  );
}

export function drawMood(ed: Editor, ourMood: string | null): void {
  if (ed.partner.paused()) {
    ed.panel.append(el('p', { class: 'paused-line', text: PAUSED_LINE }));
    return;
  }
  const c = sendContext(ed);
  const confirm = el('div', { class: 'confirm-holder' });
  const grid = el('div', { class: 'mood-grid' }, ...MOOD_CHOICES.map((m) => {
    const b: HTMLButtonElement = el('button', { type: 'button', class: 'mood-choice' }, ed.preview.faceStamp(m.face), el('span', { text: m.label }));
    attrs(b, { 'aria-pressed': m.key === ourMood ? 'true' : 'false' });
    b.addEventListener('click', () => {
      ed.preview.tryOut(m.tryOut);
      confirmBar(confirm, 'Send mood', b, () => send(c, { mood: m.key }));
    });
    return b;
  }));
  ed.panel.append(
    group(
      'Show your mood',
      'Choose a face to preview it. Once you send it, the other robot wears your mood on its chest for up to four hours.',
      grid,
      confirm,
      el('div', { class: 'bar' }, button('Clear my mood', () => send(c, { mood: 'clear' }), { cls: 'quiet' })),
    ),
    c.line,
  );
}

/** The owner's shared mood that is on now ("angry" when only the anger is), or null. */
export function ourCurrentMood(rec: unknown, now: number): string | null {
  const r = rec as { ourMood?: { m?: unknown; at?: unknown } | null; ourAnger?: unknown } | null;
  const m = r?.ourMood;
  if (m && typeof m.m === 'string' && typeof m.at === 'number') {
    const counting = currentMood({ m: m.m, at: m.at, t: '', ref: null }, now);
    if (counting) return counting.m;
  }
  return typeof r?.ourAnger === 'string' && r.ourAnger !== '' ? 'angry' : null;
}
