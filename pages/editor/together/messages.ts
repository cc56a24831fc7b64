// Together's Messages section: the shared history, oldest first and kept
// scrolled to the newest, with the composer below it. A cloud pair's history
// comes from the archive and fills in place when it arrives, so the composer
// is never redrawn under the owner's typing.
import { isTrusted, madePageArchive } from '../../cloud';
import { pairingDevices } from '../../link';
import { el, icon } from '../../shared';
import { attrs, button, statusLine } from '../controls';
import type { Editor } from '../editor';
import { localWhen } from '../formats';
import { messageComposer } from '../messageComposer';
import type { TogetherDrafts } from './drafts';
import { keepFocus } from './keepFocus';
import { archiveReader, loadNewer, loadOlder, mergeHistory, type ArchiveReader } from './cloudHistory';
import { cloudQueuedHistory, latestSendNews, localHistory, type HistoryEntry } from './history';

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

const CLOUD_PREFIX = 'cloud:';
const MSG_WAITING = 'History is waiting for a connection. You can still queue a message.';
const MSG_NO_REFRESH = 'Could not refresh. Your saved history is still here.';

/** The archive reader for the cloud pair `room`, null when this account's profile is not trusted for it. */
async function openReader(room: string): Promise<ArchiveReader | null> {
  const profile = await pairingDevices().profile();
  return isTrusted(profile) && profile.pair === room ? archiveReader(madePageArchive(), profile) : null;
}

function readerFor(drafts: TogetherDrafts): Promise<ArchiveReader | null> | null {
  if (!drafts.pair?.startsWith(CLOUD_PREFIX)) return null;
  drafts.reader ??= openReader(drafts.pair.slice(CLOUD_PREFIX.length)).catch(() => {
    delete drafts.reader;
    return null;
  });
  return drafts.reader;
}

export function drawMessages(ed: Editor, drafts: TogetherDrafts, toSky: () => void): void {
  const link = ed.partner;
  const line = statusLine('status messages-status');
  const reader = readerFor(drafts);
  const current = () => (reader ? mergeHistory(drafts.cloud, cloudQueuedHistory(ed.store)) : localHistory(ed.store, drafts.own));
  const entries = current();
  const latest = entries.filter((e) => e.mine).at(-1)?.state;
  const news = latestSendNews(drafts.latest, latest);
  drafts.latest = latest;
  line.textContent = drafts.notice ?? news ?? '';
  drafts.notice = null;

  const list = el('ol', { class: 'message-history' });
  const fill = (shown: HistoryEntry[]) => list.replaceChildren(...(shown.length ? shown.map(entryItem) : [emptyItem(ed, toSky)]));
  fill(entries);
  attrs(list, { 'aria-label': 'Shared messages and activity', tabindex: '0' });
  const header = el('div', { class: 'bar messages-head' }, el('h3', { text: 'Messages' }));
  const earlier = el('button', { type: 'button', class: 'quiet', text: 'Load earlier history' });
  earlier.hidden = !drafts.cloud.more;
  const drawn = link.pairKey();
  const composer = messageComposer(ed, {
    partner: link,
    pairNow: () => link.pairKey(),
    pairDrawn: drawn,
    draft: drafts.message,
    queued: () => ed.redraw(true),
  });
  ed.panel.append(el('section', { class: 'group messages' }, header, line, earlier, list), composer);

  // Back at the bottom on the first load and whenever the owner was reading the newest.
  const before = lastScroll?.pair === drafts.pair ? lastScroll.fromBottom : 0;
  if (before <= NEAR_BOTTOM) list.scrollTop = list.scrollHeight;
  else list.scrollTop = list.scrollHeight - list.clientHeight - before;
  list.addEventListener('scroll', () => {
    lastScroll = { pair: drafts.pair, fromBottom: list.scrollHeight - list.clientHeight - list.scrollTop };
  }, { signal: ed.signal });
  lastScroll = { pair: drafts.pair, fromBottom: list.scrollHeight - list.clientHeight - list.scrollTop };

  if (reader) {
    const live = () => !ed.signal.aborted;
    /** Shows the history again in place, staying at the bottom when the owner was reading the newest. */
    const update = (keepTop: boolean) => {
      if (!live()) return;
      const fromBottom = list.scrollHeight - list.clientHeight - list.scrollTop;
      const height = list.scrollHeight;
      fill(current());
      earlier.hidden = !drafts.cloud.more;
      if (keepTop) list.scrollTop += list.scrollHeight - height;
      else if (fromBottom <= NEAR_BOTTOM) list.scrollTop = list.scrollHeight;
    };
    const load = async (work: (r: ArchiveReader) => Promise<void>, failure: string, keepTop = false) => {
      try {
        const r = await reader;
        if (!r) throw new Error(MSG_WAITING);
        await work(r);
        update(keepTop);
      } catch {
        if (live()) line.textContent = failure;
      }
    };
    earlier.addEventListener('click', () => {
      earlier.disabled = true;
      void load((r) => loadOlder(drafts.cloud, r), MSG_WAITING, true).finally(() => {
        earlier.disabled = false;
      });
    }, { signal: ed.signal });
    if (!link.paused()) {
      const refresh = button('Refresh history', () => {
        refresh.disabled = true;
        void load(async (r) => {
          await r.refresh();
          await loadNewer(drafts.cloud, r);
        }, MSG_NO_REFRESH).finally(() => {
          refresh.disabled = false;
        });
      }, { cls: 'quiet' });
      header.append(refresh);
    }
    void load((r) => loadNewer(drafts.cloud, r), MSG_WAITING);
  }

  // A redraw while the owner typed gives the field its focus back.
  const area = composer.querySelector('textarea');
  if (area) keepFocus(area, drafts, ed.signal);
}
