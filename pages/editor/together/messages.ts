// Together's Messages section: the shared history, oldest first and kept
// scrolled to the newest, with the composer below it.
import { el, icon } from '../../shared';
import { attrs, button, statusLine } from '../controls';
import type { Editor } from '../editor';
import { localWhen } from '../formats';
import { messageComposer } from '../messageComposer';
import type { TogetherDrafts } from './drafts';
import { keepFocus } from './keepFocus';
import { latestSendNews, localHistory, type HistoryEntry } from './history';

/** The list stays at the bottom when it was this close to it (px). */
const NEAR_BOTTOM = 8;
let lastScroll: { pair: string | null; fromBottom: number } | null = null;

function entryItem(e: HistoryEntry): HTMLElement {
  const cls = ['message', e.drawing ? 'drawing' : '', e.mine ? 'mine' : '', e.kind !== 'note' ? 'activity' : ''].filter(Boolean).join(' ');
  const meta = `${e.mine ? 'You' : 'Your partner'} · ${localWhen(e.at, 'medium', true)}${e.mine && e.state ? ` · ${e.state}` : ''}`;
  return el('li', { class: cls }, el('p', { class: 'body', text: e.label }), el('small', { class: 'meta', text: meta }));
}

function emptyItem(ed: Editor, toSky: () => void): HTMLElement {
  return el(
    'li',
    { class: 'message-empty' },
    el('div', { class: 'faces' }, ed.preview.faceStamp('shy'), icon('love'), ed.preview.faceStamp('wink')),
    el('h3', { text: 'A little space for two' }),
    el('p', { text: 'Write a note or send a drawing. Your shared moments will appear here.' }),
    button('Draw a sky note', toSky, { cls: 'quiet' }),
  );
}

export function drawMessages(ed: Editor, drafts: TogetherDrafts, toSky: () => void): void {
  const link = ed.partner;
  const line = statusLine('status messages-status');
  const entries = localHistory(ed.store, drafts.own);
  const latest = entries.filter((e) => e.mine).at(-1)?.state;
  const news = latestSendNews(drafts.latest, latest);
  drafts.latest = latest;
  line.textContent = drafts.notice ?? news ?? '';
  drafts.notice = null;

  const list = el('ol', { class: 'message-history' }, ...(entries.length ? entries.map(entryItem) : [emptyItem(ed, toSky)]));
  attrs(list, { 'aria-label': 'Shared messages and activity', tabindex: '0' });
  const drawn = link.pairKey();
  const composer = messageComposer(ed, {
    partner: link,
    pairNow: () => link.pairKey(),
    pairDrawn: drawn,
    draft: drafts.message,
    queued: () => ed.redraw(true),
  });
  ed.panel.append(el('section', { class: 'group messages' }, el('h3', { text: 'Messages' }), line, list), composer);

  // Back at the bottom on the first load and whenever the owner was reading the newest.
  const before = lastScroll?.pair === drafts.pair ? lastScroll.fromBottom : 0;
  if (before <= NEAR_BOTTOM) list.scrollTop = list.scrollHeight;
  else list.scrollTop = list.scrollHeight - list.clientHeight - before;
  list.addEventListener('scroll', () => {
    lastScroll = { pair: drafts.pair, fromBottom: list.scrollHeight - list.clientHeight - list.scrollTop };
  }, { signal: ed.signal });
  lastScroll = { pair: drafts.pair, fromBottom: list.scrollHeight - list.clientHeight - list.scrollTop };

  // A redraw while the owner typed gives the field its focus back.
  const area = composer.querySelector('textarea');
  if (area) keepFocus(area, drafts, ed.signal);
}
