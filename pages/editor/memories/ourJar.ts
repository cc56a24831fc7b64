// Our jar: the shelf of memories both partners can reopen, adding one, and
// asking the desk pet to hold the jar. Before a pair exists it says what it
// needs and offers a preview with two sample memories.
import { el, icon, localDateText, pick } from '../../shared';
import { KEEPSAKE_MARK_TABLE, localMemories, memoryPieces, MEMORY_TEXT_MAX, SAMPLE_MEMORIES, shelfOrder, validKeepsake, type SharedMemory } from '../../link';
import { attrs, button, statusLine, uid } from '../controls';
import type { Editor } from '../editor';
import { localWhen } from '../formats';
import { askDeskPreview } from '../together/deskPreview';
import { draftsFor } from '../together/drafts';
import { keepFocus } from '../together/keepFocus';
import { partnerName } from '../together/partnerStatus';

export const NOT_CONNECTED = 'Check the connection to your partner before sharing.';
export const NOT_QUEUED = 'Couldn’t queue this memory. Your draft is still here.';
export const QUEUED = 'Saved here. Waiting to send.';
export const ADDED = 'Added to Our jar.';

interface MemoryDraft {
  adding: boolean;
  day: string;
  mark: string;
  text: string;
  /** The memory last shared, until it is seen sent. */
  awaiting: { text: string; day: string } | null;
  /** The owner's memories seen queued, by id. */
  own: Map<string, SharedMemory>;
  /** The text had the focus when the page was last drawn (a redraw gives it back). */
  typing?: boolean;
}

/** The page's own state while the editor is open. */
export const ourJarState = { sample: false, open: null as string | null, status: '', statusAt: 0 };

function memoryDraft(ed: Editor): MemoryDraft {
  const d = draftsFor(ed.partner.pairKey()).memory as Partial<MemoryDraft>;
  if (d.day === undefined) Object.assign(d, { adding: false, day: localDateText(ed.clock.now()), mark: 'heart', text: '', awaiting: null, own: new Map() } satisfies MemoryDraft);
  return d as MemoryDraft;
}

/** A keepsake's day as a long date, read at noon UTC so that every zone shows the same day. */
const longDay = (day: string): string => localWhen(new Date(`${day}T12:00:00Z`).getTime(), 'long');

const markOf = (key: string) => KEEPSAKE_MARK_TABLE.find((m) => m.key === key) ?? KEEPSAKE_MARK_TABLE[0]!;

function stamp(mark: string): HTMLElement {
  const m = markOf(mark);
  return el('span', { class: `stamp ${m.key}`, title: m.label }, icon(m.icon));
}

const JAR_PICTURE: readonly [string, Record<string, string>][] = [
  ['rect', { x: '22', y: '6', width: '20', height: '7', rx: '2', class: 'lid' }],
  ['path', { d: 'M20 14h24c0 4 8 6 8 16v18c0 6-4 10-10 10H22c-6 0-10-4-10-10V30c0-10 8-12 8-16z', class: 'glass' }],
  ['path', { d: 'M32 44c-6-4-9-7-9-10a4.5 4.5 0 0 1 9-1 4.5 4.5 0 0 1 9 1c0 3-3 6-9 10z', class: 'heart' }],
];

function jarPicture(doc: Document): SVGSVGElement {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = doc.createElementNS(ns, 'svg');
  attrs(svg, { viewBox: '0 0 64 64', class: 'jar-picture', 'aria-hidden': 'true' });
  for (const [tag, a] of JAR_PICTURE) svg.append(attrs(doc.createElementNS(ns, tag), a));
  return svg;
}

function who(ed: Editor, m: SharedMemory): string {
  return m.mine ? 'You' : m.author ?? partnerName(ed.cfg.giver);
}

export function drawOurJar(ed: Editor): void {
  const link = ed.partner;
  const paired = link.paired();
  const paused = link.paused();
  const sample = !paired && ourJarState.sample;
  const drawnPair = link.pairKey();
  const draft = paired ? memoryDraft(ed) : null;
  const memories = shelfOrder(sample ? SAMPLE_MEMORIES : paired ? localMemories(ed.store, draft!.own) : []);
  const line = statusLine('status jar-status');
  const say = (text: string, problem = false) => {
    ourJarState.status = text;
    ourJarState.statusAt = ed.clock.now();
    line.textContent = text;
    line.classList.toggle('problem', problem);
  };
  if (draft?.awaiting && memories.some((m) => m.mine && !m.queued && m.text === draft.awaiting!.text && m.keepsake.day === draft.awaiting!.day)) {
    draft.awaiting = null;
    ourJarState.status = ADDED;
  }
  line.textContent = ourJarState.status;

  const pieces = memoryPieces(memories);
  if (memories.length) ed.preview.previewJar(pieces, memories.length, sample ? 'SAMPLE' : 'OUR JAR');
  else ed.preview.putJarAway();

  // The header card.
  const heading = sample ? 'A peek inside Mint’s jar' : memories.length ? 'Our jar' : 'A jar for two';
  const lead = sample
    ? 'Two sample memories. They stay in this preview.'
    : paired
      ? paused
        ? 'Delivery is paused. Your saved moments are still here.'
        : memories.length
          ? 'Open a memory by date or let your robot choose one.'
          : 'Write about a day you loved. Both of you can open it whenever you like.'
      : 'Pair your robots to keep little stories and drawings you can both revisit.';
  const buttons = paired
    ? [
        button('Add a memory', () => {
          draft!.adding = true;
          ed.redraw(true);
          ed.panel.querySelector<HTMLElement>('.memory-form textarea')?.focus();
        }, { icon: 'plus', cls: 'primary' }),
        memories.length
          ? button('Pick a memory', () => {
              const others = memories.filter((m) => m.id !== ourJarState.open);
              ourJarState.open = (pick(others, ed.random) ?? memories[0]!).id;
              ed.redraw(true);
            })
          : null,
      ]
    : [
        button(ourJarState.sample ? 'Close preview' : 'Preview with Mint', () => {
          ourJarState.sample = !ourJarState.sample;
          ourJarState.open = null;
          ed.redraw(true);
        }),
        button('Connect', () => ed.showPage('Connect'), { icon: 'cloud' }),
      ];
  ed.panel.append(
    el('section', { class: paired ? 'group jar-card jar-shelf' : 'group jar-card' }, jarPicture(ed.doc), el('div', {}, el('h3', { text: heading }), el('p', { class: 'lead', text: lead }), el('div', { class: 'bar' }, ...buttons))),
  );

  if (draft?.adding) ed.panel.append(memoryForm(ed, draft, drawnPair, say));

  // The shelf.
  if (memories.length) {
    const open = memories.find((m) => m.id === ourJarState.open) ?? null;
    const hold = paired && !paused
      ? button('Hold our jar', () => void askDeskPreview({ preview: 'jar', pieces }, { played: 'Your robot is holding your jar.', noAnswer: 'Open the desktop pet to hold your jar.' }, (t, p) => {
          say(t, p);
          if (t === 'Your robot is holding your jar.') {
            const at = ourJarState.statusAt;
            setTimeout(() => {
              if (ourJarState.statusAt === at) say('');
            }, 5500);
          }
        }, ed.signal), { icon: 'memories' })
      : null;
    ed.panel.append(
      el(
        'section',
        { class: 'group shelf-list' },
        el('div', { class: 'shelf-head' }, el('h3', { text: `${memories.length}${memories.length === 1 ? ' memory' : ' memories'}` }), hold),
        open ? letter(ed, open) : null,
        el('ul', { class: 'shelf' }, ...memories.map((m) => {
          const b = el('button', { type: 'button', class: 'memory' }, stamp(m.keepsake.mark),
            el('span', { class: 'day', text: longDay(m.keepsake.day) }),
            el('span', { class: 'by', text: `${who(ed, m)}${m.queued ? ' · Queued' : ''}` }),
            el('span', { class: 'kind', text: m.trace !== undefined ? 'Sky note' : 'Memory' }));
          if (m.id === ourJarState.open) attrs(b, { 'aria-current': 'true' });
          b.addEventListener('click', () => {
            ourJarState.open = m.id;
            ed.redraw(true);
          });
          return el('li', {}, b);
        })),
      ),
    );
  }
  ed.panel.append(line);
  if (paired || sample) {
    ed.panel.append(el('p', { class: 'more-drawings' }, 'You can keep drawings too. ', button('Draw a sky note', () => ed.openDeepLink('sky'), { cls: 'link' })));
  }
}

function letter(ed: Editor, m: SharedMemory): HTMLElement {
  const close = button('Close memory', () => {
    ourJarState.open = null;
    ed.redraw(true);
  }, { icon: 'close', cls: 'icon-only', label: 'Close memory' });
  return el(
    'article',
    { class: 'memory-letter' },
    el('header', {}, stamp(m.keepsake.mark), el('span', { text: `${who(ed, m)} · ${longDay(m.keepsake.day)}` }), close),
    el('p', { class: 'text', text: m.text }),
  );
}

function memoryForm(ed: Editor, d: MemoryDraft, drawnPair: string | null, say: (t: string, problem?: boolean) => void): HTMLElement {
  const dateId = uid('memory-date');
  const date = el('input', { type: 'date', id: dateId, min: '0001-01-01', max: '9999-12-31', value: d.day });
  date.addEventListener('input', () => (d.day = date.value));
  const marks = el('div', { class: 'marks' }, ...KEEPSAKE_MARK_TABLE.map((m) => {
    const b = el('button', { type: 'button', class: `mark ${m.key}`, title: m.label }, icon(m.icon), el('span', { text: m.label }));
    attrs(b, { 'aria-pressed': d.mark === m.key ? 'true' : 'false' });
    b.addEventListener('click', () => {
      d.mark = m.key;
      for (const x of marks.querySelectorAll('button')) attrs(x, { 'aria-pressed': x === b ? 'true' : 'false' });
    });
    return b;
  }));
  attrs(marks, { role: 'group', 'aria-label': 'Choose a keepsake' });
  const textId = uid('memory-text');
  const area = el('textarea', { id: textId, rows: 3, maxLength: MEMORY_TEXT_MAX, placeholder: 'A tiny thing I never want to forget…' });
  area.value = d.text;
  const counter = el('span', { class: 'counter', text: `${area.value.length} / ${MEMORY_TEXT_MAX}` });
  area.addEventListener('input', () => {
    d.text = area.value;
    counter.textContent = `${area.value.length} / ${MEMORY_TEXT_MAX}`;
  });
  keepFocus(area, d, ed.signal);
  const share = () => {
    const link = ed.partner;
    if (link.pairKey() !== drawnPair || link.paused() || !link.paired()) return say(NOT_CONNECTED, true);
    const t = area.value.trim();
    if (!t) return area.focus();
    const keepsake = { day: date.value, mark: d.mark };
    if (!validKeepsake(keepsake)) return date.focus();
    if (!link.send({ k: 'note', tone: 'tender', t, keepsake })) return say(NOT_QUEUED, true);
    Object.assign(d, { adding: false, text: '', day: localDateText(ed.clock.now()), mark: 'heart', awaiting: { text: t, day: keepsake.day } });
    ourJarState.status = QUEUED;
    ed.preview.tryOut({ emote: 'heart', mood: 'love' });
    ed.redraw(true);
  };
  return el(
    'section',
    { class: 'group memory-form' },
    el('label', { class: 'field', htmlFor: dateId }, el('span', { class: 'label', text: 'Memory date' }), date),
    el('div', { class: 'field' }, el('span', { class: 'label', text: 'Choose a keepsake' }), marks),
    el('label', { class: 'field', htmlFor: textId }, el('span', { class: 'label', text: 'Our memory' }), area),
    el('div', { class: 'bar' }, counter, button('Cancel', () => {
      d.adding = false;
      ed.redraw(true);
    }), button('Share memory', share, { cls: 'primary' })),
  );
}
