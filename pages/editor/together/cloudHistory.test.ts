import { describe, expect, it } from 'vitest';
import type { HistoryEntry as ArchivedEvent, HistoryView } from '../../cloud';
import { emptyCloudHistory, loadNewer, loadOlder, mergeHistory, type ArchiveReader } from './cloudHistory';
import type { HistoryEntry } from './history';

const ME = 'me-account';
const PARTNER = 'partner-account';

/** An archive of events seq 1…n (odd ones the owner's notes, even ones the partner's), read in pages of `size`. */
function archiveOf(n: number, size: number) {
  const events: ArchivedEvent[] = [];
  const add = (seq: number) => events.push({ id: `e${seq}`, seq, actor: seq % 2 ? ME : PARTNER, at: 1000 + seq, message: { k: 'note', t: `<b>note ${seq}</b>` } });
  for (let s = 1; s <= n; s++) add(s);
  const asked: [number, number][] = [];
  const reader: ArchiveReader = {
    async page(before, after = 0) {
      asked.push([before, after]);
      const rows = events.filter((e) => e.seq < before && e.seq > after).reverse().slice(0, size);
      const v: HistoryView = { events: rows, newest: rows[0]?.seq ?? null, before: rows.at(-1)?.seq ?? null, more: rows.length === size, account: ME };
      return v;
    },
    refresh: async () => undefined,
  };
  return { reader, asked, add };
}

const queued = (key: string, at: number): HistoryEntry => ({ key, mine: true, at, kind: 'note', label: key, drawing: false, state: 'Queued' });

describe("a cloud pair's history", () => {
  it('shows the newest page, both ways, oldest first, own notes as sent, texts untouched', async () => {
    const { reader } = archiveOf(5, 3);
    const h = emptyCloudHistory();
    await loadNewer(h, reader);
    expect(mergeHistory(h, []).map((e) => [e.key, e.mine, e.state, e.label])).toEqual([
      ['e3', true, 'Sent', '<b>note 3</b>'],
      ['e4', false, undefined, '<b>note 4</b>'],
      ['e5', true, 'Sent', '<b>note 5</b>'],
    ]);
    expect(h.more).toBe(true);
    await loadOlder(h, reader);
    expect(mergeHistory(h, []).map((e) => e.key)).toEqual(['e1', 'e2', 'e3', 'e4', 'e5']);
    expect(h.more).toBe(false);
  });

  it('reloads every event newer than the newest shown, across pages, without showing one twice', async () => {
    const { reader, asked, add } = archiveOf(2, 2);
    const h = emptyCloudHistory();
    await loadNewer(h, reader);
    for (let s = 3; s <= 7; s++) add(s);
    asked.length = 0;
    await loadNewer(h, reader);
    expect(asked).toEqual([[Infinity, 2], [6, 2], [4, 2]]);
    expect(mergeHistory(h, []).map((e) => e.key)).toEqual(['e1', 'e2', 'e3', 'e4', 'e5', 'e6', 'e7']);
    // A reload after nothing new adds nothing and keeps "earlier" as it was.
    await loadNewer(h, reader);
    expect(h.events.size).toBe(7);
    expect(h.more).toBe(true);
  });

  it('adds queued notes once: a note already archived shows as the archived one', async () => {
    const { reader } = archiveOf(2, 50);
    const h = emptyCloudHistory();
    await loadNewer(h, reader);
    const merged = mergeHistory(h, [queued('e1', 1001), queued('q1', 5000), queued('q0', 1001.5)]);
    expect(merged.map((e) => [e.key, e.state])).toEqual([['e1', 'Sent'], ['q0', 'Queued'], ['e2', undefined], ['q1', 'Queued']]);
  });
});
