// Two sides of a legacy pair through the relay's rooms in workerd, its
// storage on disk.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { toBase64Url } from '../../shared';
import { legacySide, until } from '../testing/legacyRooms';
import { TEXTS, encodings, everyKind, leaks, storedSomething } from '../testing/storedTexts';
import { queueLegacy, readOutbox, readSentNotes } from './outbox';
import { readSeen } from './seen';

const NOW = () => Date.now();

let relay: Relay;
let persist: string;

beforeAll(async () => {
  persist = mkdtempSync(path.join(tmpdir(), 'legacy-room-'));
  relay = await startRelay({ supabaseUrl: 'http://127.0.0.1:9', origins: 'nibbo://app', persist });
});

afterAll(async () => {
  await relay?.stop();
  rmSync(persist, { recursive: true, force: true });
});

describe('a legacy pair through the relay', () => {
  it('carries every kind to a side that was away, each filed once through reconnects, and the relay keeps no text', async () => {
    const secret = toBase64Url(crypto.getRandomValues(new Uint8Array(32)));
    const a = await legacySide(relay.url, secret, 'a');
    for (const m of everyKind(NOW())) expect(queueLegacy(a.store, m, true, NOW())).not.toBe(false);
    await a.connect();
    await until(() => readOutbox(a.store).length === 0, 'the outbox to empty');
    // The notes were stored by the relay, so the editor can show them as sent.
    expect(readSentNotes(a.store)).toHaveLength(2);
    await a.close();
    // The relay holds the sealed messages on disk now, and none of their texts.
    expect(storedSomething(persist)).toBe(true);
    expect(leaks(persist)).toEqual([]);

    const b = await legacySide(relay.url, secret, 'b');
    await b.connect();
    await until(() => b.filed.length === everyKind(NOW()).length, 'every message filed');
    expect(b.filed.map((m) => m.k)).toEqual(everyKind(NOW()).map((m) => m.k));
    expect(b.filed.find((m) => m.k === 'note')).toMatchObject({ t: TEXTS.note, u: true });
    expect(b.filed.find((m) => m.k === 'rem')).toMatchObject({ r: { text: TEXTS.rem, from: 'partner' } });
    // The keepsake's body is kept for Our jar, as it came.
    expect(JSON.parse(b.store.getItem('nibbo.keepsakes')!).rows).toEqual([expect.objectContaining({ mine: false })]);
    expect(JSON.parse(a.store.getItem('nibbo.keepsakes')!).rows).toEqual([expect.objectContaining({ mine: true })]);

    // Reconnecting offers nothing again: every message was answered with "got".
    // A marker sent after the reconnects arrives after anything still held.
    await b.close();
    await b.connect();
    await b.close();
    await b.connect();
    await a.connect();
    queueLegacy(a.store, { k: 'nudge', n: 'pat' }, true, NOW());
    await a.room.drain();
    await until(() => b.filed.length > everyKind(NOW()).length, 'the marker');
    expect(b.filed.slice(everyKind(NOW()).length)).toEqual([expect.objectContaining({ k: 'nudge', n: 'pat' })]);
    expect(readSeen(b.store).ids).toHaveLength(everyKind(NOW()).length + 1);
    await a.close();
    await b.close();
    expect(leaks(persist)).toEqual([]);
  });

  it('a message whose filing failed is offered again on the next connection and filed then', async () => {
    const secret = toBase64Url(crypto.getRandomValues(new Uint8Array(32)));
    const a = await legacySide(relay.url, secret, 'a');
    queueLegacy(a.store, { k: 'nudge', n: 'hug' }, true, NOW());
    await a.connect();
    await until(() => readOutbox(a.store).length === 0, 'the hug stored');
    await a.close();
    let tries = 0;
    const b = await legacySide(relay.url, secret, 'b', {
      file: () => {
        if (++tries === 1) throw new Error('Pair inbox is unavailable.');
      },
    });
    await b.connect();
    await until(() => tries === 1, 'the first try');
    await new Promise((r) => setImmediate(r));
    expect(b.filed).toHaveLength(0);
    expect(readSeen(b.store).ids).toEqual([]);
    expect(b.sentFrames.some((f) => f.includes('"got"'))).toBe(false);
    await b.connect();
    await until(() => b.filed.length === 1, 'the hug filed on the second connection');
    await b.close();
  });

  it('a live message goes only while the room is open, and is not held for an absent side', async () => {
    const secret = toBase64Url(crypto.getRandomValues(new Uint8Array(32)));
    const a = await legacySide(relay.url, secret, 'a');
    expect(await a.room.sendNow({ k: 'beat', on: true })).toBe(false);
    await a.connect();
    expect(await a.room.sendNow({ k: 'beat', on: true })).toBe(true);
    expect(await a.room.sendNow({ k: 'weather', w: 'rain' })).toBe(false);
    // A held marker after the beat: once it arrives, a held beat would have too.
    queueLegacy(a.store, { k: 'nudge', n: 'pat' }, true, NOW());
    await until(() => a.sentFrames.some((f) => f.includes('"q":1')), 'the peer frame and the marker sent');
    await until(() => readOutbox(a.store).length === 0, 'the marker stored');
    await a.close();
    const b = await legacySide(relay.url, secret, 'b');
    await b.connect();
    await until(() => b.filed.length > 0, 'the marker');
    expect(b.filed).toEqual([expect.objectContaining({ k: 'nudge', n: 'pat' })]);
    await b.close();
  });
});

describe('the search of the stored files', () => {
  it('finds a text in each form it could be stored in', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'leak-probe-'));
    try {
      for (const [i, form] of encodings(TEXTS.task).entries()) {
        writeFileSync(path.join(dir, `f${i}`), Buffer.concat([Buffer.from('xx'), form, Buffer.from('yy')]));
        expect(leaks(dir).length, form.toString()).toBeGreaterThan(0);
        rmSync(path.join(dir, `f${i}`));
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
