// A history list on the Connect page ("Shared history" or "Imported
// history"): loaded on request fifty entries at a time, newest first.
import type { HistoryView } from '../../cloud';
import { el } from '../../shared';
import { button } from '../controls';
import { requestDate } from './devicesSection';
import { ownEvent } from '../together/cloudHistory';
import { historyLabel } from '../together/history';
import type { ConnectUi } from './ui';

export interface HistorySource {
  heading: 'Shared history' | 'Imported history';
  /** A page of entries below `before`. */
  page(before: number): Promise<HistoryView>;
  partnerName: string;
  ui: ConnectUi;
  /** The sealed-note view of a note (a sky note, memory or whisper stays closed until opened), or null to show its line. */
  sealed: SealedView;
}

export type SealedView = (message: Record<string, unknown>, fromPartner: boolean) => HTMLElement | null;

export function historyList(s: HistorySource): HTMLElement {
  const list = el('ul', { class: 'history' });
  let before = Infinity;
  const load = button('Load history', () => {
    load.disabled = true;
    s.page(before).then(
      (v) => {
        if (before === Infinity && v.events.length === 0) list.append(el('li', { class: 'empty', text: 'There are no saved interactions yet.' }));
        for (const e of v.events) {
          const mine = ownEvent(e, v.account);
          const what = s.sealed(e.message, !mine) ?? el('span', { class: 'what', text: historyLabel(e.message) });
          list.append(el('li', null, el('span', { class: 'who', text: `${mine ? 'You' : s.partnerName} · ${requestDate(e.at)}` }), what));
        }
        before = v.before ?? before;
        load.disabled = false;
        load.textContent = 'Load older interactions';
        load.hidden = !v.more;
      },
      (e: unknown) => {
        load.disabled = false;
        s.ui.fail(e);
      },
    );
  });
  return el('div', { class: 'history-box' }, el('h4', { text: s.heading }), list, el('div', { class: 'bar' }, load));
}
