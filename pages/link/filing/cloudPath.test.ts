// A cloud pair's durable messages through the archive and the relay in
// workerd, filed on the partner's computer; the relay's storage on disk.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ANY_DURABLE_KIND } from '../../cloud/testing/anyKindRules';
import { pairedComputers, type ArchiveComputer } from '../../cloud/testing/archiveWorld';
import { startCloudWorld, type CloudWorld } from '../../cloud/testing/cloudWorld';
import type { TrustedProfile } from '../../cloud';
import { fileMessage } from './fileMessage';
import { receiveOnce } from './receiveOnce';
import { readInbox, readPending } from './records';

const TEXTS = {
  note: 'Meet me by the old oak at seven',
  whisper: 'A sealed whisper only you may read',
  mood: 'long day at the office',
  rem: 'Take the blue pills after lunch',
  task: 'Buy oat milk and lemons',
};

function everyKind(now: number) {
  return [
    { k: 'nudge', n: 'hug' },
    { k: 'gift', g: 'chocolate' },
    { k: 'mood', m: 'tired', t: TEXTS.mood },
    { k: 'note', t: TEXTS.note },
    { k: 'note', t: TEXTS.whisper, tone: 'tender', keepsake: { day: '2026-05-31', mark: 'moon' } },
    { k: 'rem', id: 'rem1', t: TEXTS.rem, at: now + 3600_000, ch: 1 },
    { k: 'task', id: 'task1', t: TEXTS.task, done: false, ch: 1, assignee: 'both', author: 'a' },
    { k: 'night' },
  ];
}

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = path.join(dir, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}

function leaks(dir: string): string[] {
  const bytes = files(dir).map((f) => readFileSync(f));
  const found: string[] = [];
  for (const text of Object.values(TEXTS)) {
    for (const t of [text, text.slice(0, 16)]) {
      const utf8 = Buffer.from(t);
      const forms = [utf8, Buffer.from(t, 'utf16le'), Buffer.from(utf8.toString('base64')), Buffer.from(utf8.toString('base64url')), Buffer.from(utf8.toString('hex'))];
      for (const form of forms) if (bytes.some((b) => b.includes(form))) found.push(`${t}: ${form.toString().slice(0, 30)}`);
    }
  }
  return found;
}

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
    for (const m of everyKind(Date.now())) expect(a.archive.queue(m), m.k).not.toBe(false);
    await runAll(a);
    expect(files(persist).some((f) => f.endsWith('.sqlite'))).toBe(true);
    expect(leaks(persist)).toEqual([]);

    // Three windows one after another (reloads), each with its own wrapper.
    for (let reload = 0; reload < 3; reload++) await runAll(b, receiver(b));
    expect(readInbox(b.store).map((n) => n.t)).toEqual([TEXTS.note, TEXTS.whisper]);
    expect(readPending(b.store).map((p) => p.scene).sort()).toEqual(['chest', 'goodnight', 'r_gift', 'r_hug']);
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
