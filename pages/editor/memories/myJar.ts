// My jar: the moments counted for a period, shared with the partner or the
// owner's own, the first times worth remembering, and starting a new jar.
import { el, JAR_KINDS, localNumber } from '../../shared';
import type { JarPeriod, JarSummary, MemoryJar } from '../../link';
import { attrs, button, group, seg } from '../controls';
import type { Editor } from '../editor';
import { localWhen, shownName } from '../formats';

const PERIODS: readonly { value: JarPeriod; label: string }[] = [
  { value: 'today', label: 'Today' },
  { value: 'week', label: 'This week' },
  { value: 'month', label: 'This month' },
  { value: 'all', label: 'All time' },
];

/** What My jar shows while the editor is open: the period, and whether "Start a new jar" is asking. */
export const myJarState = { period: 'today' as JarPeriod, confirming: false };

const plural = (n: number, one: string, many: string): string => `${localNumber(n)}${n === 1 ? one : many}`;

/** A jar piece: the kind's colour in its shape. */
export function piece(kind: string): HTMLElement {
  const k = JAR_KINDS.find((x) => x.key === kind);
  const p = el('span', { class: `piece ${k?.shape ?? 'marble'}` });
  p.style.setProperty('--piece', k?.colour ?? '#ccc');
  return attrs(p, { 'aria-hidden': 'true' });
}

function countList(title: string, counts: Record<string, number>, labels: Record<string, string>, note?: string): HTMLElement | null {
  const rows = JAR_KINDS.filter((k) => (counts[k.key] ?? 0) > 0).map((k) =>
    el('li', { class: 'jar-count' }, piece(k.key), el('span', { class: 'label', text: labels[k.key] ?? k.label }), el('span', { class: 'n', text: localNumber(counts[k.key]!) })),
  );
  if (!rows.length) return null;
  return group(title, note ?? null, el('ul', { class: 'jar-counts' }, ...rows));
}

export function drawMyJar(ed: Editor, jar: MemoryJar): void {
  const s: JarSummary = jar.summary(myJarState.period);
  const all = myJarState.period === 'all' ? s : jar.summary('all');
  const periodLabel = PERIODS.find((p) => p.value === myJarState.period)!.label;
  ed.preview.previewJar(s.counts, s.total, periodLabel.toUpperCase());

  const heading = s.total > 0 ? plural(s.total, ' moment', ' moments') : all.total > 0 ? 'A quiet little chapter' : 'Your desk memories';
  const line =
    s.total > 0
      ? 'Every little piece in the jar is a moment you made.'
      : all.total > 0
        ? 'No new moments in this period. Your earlier ones are safe in the jar.'
        : 'Give your robot a pat or send a hug. Each one leaves a little keepsake here.';
  const next =
    s.total === 0 && all.total > 0
      ? button('See all time', () => {
          myJarState.period = 'all';
          ed.redraw(true);
        })
      : button('Draw a sky note', () => ed.openDeepLink('sky'), { cls: 'quiet' });
  const name = shownName(ed.cfg.name);
  const firsts = all.firsts;
  const parts: (HTMLElement | null)[] = [
    seg('Period', PERIODS, () => myJarState.period, (v) => {
      myJarState.period = v;
      ed.redraw(true);
    }),
    el('section', { class: 'group jar-head' }, el('h3', { text: heading }), el('p', { class: 'lead', text: line }), el('div', { class: 'bar' }, next)),
    countList('Together', s.sections.together, { pat: 'Pats exchanged' }),
    countList(`With ${name}`, s.sections.personal, { pat: `Pats for ${name}`, note: 'Gift letters opened' }),
    countList('Earlier moments', s.sections.earlier, {}, 'Saved before the jar tracked where these moments came from.'),
    firsts.length
      ? group('First shared moments', null, el('ul', { class: 'firsts' }, ...firsts.map((f) => el('li', {}, el('span', { text: f.label }), el('span', { class: 'n', text: localWhen(f.at, 'medium') })))))
      : group('Dates worth remembering', 'I’ll keep the dates of your first kiss sent, first visit and first reply.'),
    // Nothing to start over before the pet window has made the jar.
    jar.read() ? startOver(ed, jar) : null,
  ];
  ed.panel.append(...parts.filter((p): p is HTMLElement => p !== null));
}

function startOver(ed: Editor, jar: MemoryJar): HTMLElement {
  if (!myJarState.confirming) {
    return el('div', { class: 'bar start-over' }, button('Start a new jar', () => {
      myJarState.confirming = true;
      ed.redraw(true);
      ed.panel.querySelector<HTMLElement>('.start-over .danger')?.focus();
    }));
  }
  const done = () => {
    myJarState.confirming = false;
    ed.redraw(true);
  };
  return el(
    'section',
    { class: 'group start-over' },
    el('p', { text: 'This clears the counts and first dates in My jar. Memories in Our jar stay safe.' }),
    el('div', { class: 'bar' },
      button('Start over and clear counts', () => void jar.startOver().then(done), { cls: 'danger' }),
      button('Keep this jar', done),
    ),
  );
}
