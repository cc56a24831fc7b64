// A page of the relay's history is taken only when it is what the relay
// answers: events in rising order past the position asked for, each sealed
// text within the event limit, no id twice, and a position that covers
// them. Anything else is refused before a row or the queue is touched.
// DOM-free.
import type { CallAnswer } from '../relayClient';
import { invalidAnswer } from '../relayClient';
import { EVENT_LONGEST } from './records';

export type HistoryAnswer = CallAnswer<'history'>;

/** Throws `invalid_answer` unless `page` answers `history` asked after `after` under `generation`. */
export function checkHistoryPage(page: HistoryAnswer, generation: string | null, after: number): void {
  const from = page.generation === generation ? after : 0;
  let last = from;
  const ids = new Set<string>();
  for (const e of page.events) {
    if (e.seq <= last || typeof e.cipher !== 'string' || e.cipher.length > EVENT_LONGEST || ids.has(e.id)) throw invalidAnswer();
    ids.add(e.id);
    last = e.seq;
  }
  if (page.after !== last || (page.more && page.events.length === 0)) throw invalidAnswer();
}
