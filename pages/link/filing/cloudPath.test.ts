// A cloud pair's durable messages through the archive and the relay in
// workerd, filed on the partner's computer; the relay's storage on disk.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ANY_DURABLE_KIND } from '../../cloud/testing/anyKindRules';
import { pairedComputers, type ArchiveComputer } from '../../cloud/testing/archiveWorld';
import { startCloudWorld, type CloudWorld } from '../../cloud/testing/cloudWorld';
import type { TrustedProfile } from '../../cloud';
import { TEXTS, everyKind, leaks, storedSomething } from '../testing/storedTexts';
import { fileMessage } from './fileMessage';
import { receiveOnce } from './receiveOnce';
import { readInbox, readPending } from './records';

let world: CloudWorld;
let persist: string;

beforeAll(async () => {
  persist = mkdtempSync(path.join(tmpdir(), 'cloud-kinds-'));
  world = await startCloudWorld({ persist });
});

afterAll(async () => {
  await world?.stop();
  rmSync(persist, { recursive: true, force: true });
});

/** B's receive wrapper as a fresh window builds it: the filing behind "nibbo.cloud.delivered". */
const receiver = (b: ArchiveComputer) => receiveOnce(b.store, (m, id, old, o) => fileMessage({ store: b.store, clock: { now: () => Date.now() } }, m, old, id, o));

async function runAll(c: ArchiveComputer, deliver?: ReturnType<typeof receiver>) {
  const profile = (await c.profile()) as TrustedProfile;
  while (await c.archive.syncRun(profile, deliver ? { deliver: (m, id, old, o) => deliver(m, id, old, o) } : {}));
}

describe('a cloud pair', () => {
  it('files every durable kind once on the partner, and the relay keeps none of the texts', async () => {
    const { a, b } = await pairedComputers(world);
    for (const m of everyKind(Date.now())) expect(a.archive.queue(m), String(m.k)).not.toBe(false);
    await runAll(a);
    expect(storedSomething(persist)).toBe(true);
    expect(leaks(persist)).toEqual([]);

    // Three windows one after another (reloads), each with its own wrapper.
    for (let reload = 0; reload < 3; reload++) await runAll(b, receiver(b));
    expect(readInbox(b.store).map((n) => n.t)).toEqual([TEXTS.note, TEXTS.whisper]);
    expect(readPending(b.store).map((p) => p.scene).sort()).toEqual(['ack', 'chest', 'goodnight', 'r_gift', 'r_hug']);
    expect(JSON.parse(b.store.getItem('nibbo.rem')!)).toEqual([expect.objectContaining({ id: 'rem1', text: TEXTS.rem, from: 'partner' })]);
    expect(JSON.parse(b.store.getItem('nibbo.tasks')!)).toEqual([expect.objectContaining({ id: 'task1', t: TEXTS.task, by: 'partner' })]);
    expect(JSON.parse(b.store.getItem('nibbo.cloud.delivered')!)).toHaveLength(everyKind(0).length);
    expect(leaks(persist)).toEqual([]);
  });

  it('drops what a partner sends that breaks its kind\'s rules and files the rest whole', async () => {
    // The partner's program lets anything of a durable kind through.
    const { a, b } = await pairedComputers(world, { a: { rules: ANY_DURABLE_KIND } });
    const bad = [
      { k: 'gift', g: '<img src=x onerror=alert(1)>' },
      { k: 'note', t: { toString: 'x' } },
      { k: 'note', t: 'half a note', tone: 'tender', keepsake: { day: '2026-02-30', mark: 'heart' }, trace: 'AQ' },
      { k: 'mood', m: 'angry', t: 42 },
      { k: 'rem', id: 'r1', t: 'later', at: Date.now() + 801 * 86_400_000 },
      { k: 'nudge', n: 'slap' },
      { k: 'ack', ref: '', what: 'done' },
    ];
    for (const m of [...bad, { k: 'nudge', n: 'kiss' }]) expect(a.archive.queue(m)).not.toBe(false);
    await runAll(a);
    await runAll(b, receiver(b));
    expect(readPending(b.store)).toEqual([expect.objectContaining({ scene: 'r_kiss' })]);
    expect(b.store.getItem('nibbo.inbox')).toBeNull();
    expect(b.store.getItem('nibbo.rem')).toBeNull();
    expect(b.store.getItem('nibbo.partner')).toMatch(/lastWord/);
  });
});
