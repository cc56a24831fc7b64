import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { toBase64Url } from '../../shared';
import { forgetLegacyPair, takeWipeRequest } from './forget';
import { deriveLegacyKeys, openBody, sealBody } from './legacyKeys';
import { readLegacyPair, roomAddress, samePair } from './legacyPair';
import { LegacyRoom, type RoomSocket } from './legacyRoom';
import { OUTBOX_LONGEST, queueLegacy, readOutbox } from './outbox';
import { judge, type Seen } from './seen';

const NOW = Date.UTC(2026, 5, 1, 12);
const HOUR = 3600_000;
const SECRET = toBase64Url(new Uint8Array(32).map((_, i) => i));

describe('legacy keys', () => {
  it('derive the room id and the direction keys with HKDF-SHA-256 from the secret', async () => {
    const ikm = await crypto.subtle.importKey('raw', new Uint8Array(32).map((_, i) => i), 'HKDF', false, ['deriveBits']);
    const hkdf = (info: string) => ({ name: 'HKDF', hash: 'SHA-256', salt: new TextEncoder().encode('nibbo-link-v2'), info: new TextEncoder().encode(info) });
    const room = Buffer.from(await crypto.subtle.deriveBits(hkdf('room'), ikm, 128)).toString('hex');
    const a = await deriveLegacyKeys(SECRET, 'a');
    const b = await deriveLegacyKeys(SECRET, 'b');
    expect(a.room).toBe(room);
    expect(b.room).toBe(room);
    expect([a.sending, a.receiving, b.sending, b.receiving]).toEqual(['a2b', 'b2a', 'b2a', 'a2b']);
    // What a seals, b opens with the same direction; the other direction and another room refuse it.
    const sealed = await sealBody(a, a.sending, { k: 'night' });
    expect(await openBody(b, b.receiving, sealed)).toEqual({ k: 'night' });
    expect(await openBody(b, b.sending, sealed)).toBeNull();
    const raw = Buffer.from(await crypto.subtle.deriveBits(hkdf('key:a2b'), ikm, 256));
    const key = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['decrypt']);
    const bytes = Buffer.from(sealed, 'base64url');
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes.subarray(0, 12), additionalData: new TextEncoder().encode(`${room}|a2b`) }, key, bytes.subarray(12));
    expect(new TextDecoder().decode(plain)).toBe('{"k":"night"}');
    expect(await openBody(b, 'a2b', `${sealed}x`)).toBeNull();
    expect(await openBody(b, 'a2b', 'A'.repeat(6001))).toBeNull();
  });

  it('refuse a secret that is not 30 to 44 base64url characters', async () => {
    await expect(deriveLegacyKeys('short', 'a')).rejects.toThrow('The protected pairing key is invalid.');
  });
});

describe('the legacy pair record', () => {
  const cases: [unknown, boolean, boolean][] = [
    [{ url: 'https://r.example', role: 'a', secret: SECRET }, false, true],
    [{ url: 'https://r.example', role: 'c', secret: SECRET }, false, false],
    [{ url: 'https://r.example', role: 'b', secret: 'abc' }, false, false],
    [{ url: 'https://r.example', role: 'b', protectedSecret: 'xyz' }, false, false],
    [{ url: 'https://r.example', role: 'b', protectedSecret: 'xyz' }, true, true],
    [{ role: 'a', secret: SECRET }, false, false],
  ];
  it.each(cases)('%o in the desktop program %s counts: %s', (v, desk, ok) => expect(readLegacyPair(v, desk) !== null).toBe(ok));

  it('names the same pair and its room address', () => {
    const p = { url: 'https://r.example', role: 'a' as const, secret: SECRET };
    expect(samePair(p, { ...p })).toBe(true);
    expect(samePair(p, { ...p, role: 'b' })).toBe(false);
    expect(samePair(null, null)).toBe(true);
    expect(samePair({ cloud: true, room: 'x', role: 'a', connected: false }, { cloud: true, room: 'x', role: 'a', connected: true })).toBe(false);
    expect(roomAddress('https://r.example', 'ab', 'b')).toBe('wss://r.example/v1/room/ab?side=b&delivery=ack');
    expect(roomAddress('http://127.0.0.1:8', 'ab', 'a', false)).toBe('ws://127.0.0.1:8/v1/room/ab?side=a');
  });
});

describe('the replay guard', () => {
  const empty: Seen = { ids: [], floor: 0 };
  const id = (n: number) => n.toString(16).padStart(16, '0');
  it.each([
    ['a new delivery', id(1), NOW, 'new'],
    ['two hours ahead', id(1), NOW + 2 * HOUR, 'outside'],
    ['16 days behind', id(1), NOW - 16 * 24 * HOUR, 'outside'],
    ['an id that is no delivery id', 'xyz', NOW, 'reject'],
    ['a time that is not finite', id(1), Infinity, 'reject'],
  ])('%s', (_n, d, sent, kind) => expect(judge(empty, d, sent, NOW).kind).toBe(kind));

  it('a repeat and a time below the floor are duplicates', () => {
    expect(judge({ ids: [[id(1), NOW]], floor: 0 }, id(1), NOW, NOW).kind).toBe('duplicate');
    expect(judge({ ids: [], floor: NOW }, id(2), NOW - 1, NOW).kind).toBe('duplicate');
  });

  it('after 401 accepted ids the oldest is dropped and the floor rises to the oldest kept', () => {
    let seen = empty;
    for (let i = 0; i < 401; i++) {
      const v = judge(seen, id(i), NOW - 1000 + i, NOW);
      if (v.kind !== 'new') throw new Error(v.kind);
      seen = v.seen;
    }
    expect(seen.ids).toHaveLength(400);
    expect(seen.ids.some(([d]) => d === id(0))).toBe(false);
    expect(seen.floor).toBe(NOW - 1000 + 1);
  });
});

describe('the outbox', () => {
  it('refuses the 51st entry and a storage that cannot keep it', () => {
    const store = new MemoryStorage();
    for (let i = 0; i < OUTBOX_LONGEST; i++) expect(queueLegacy(store, { k: 'night' }, true, NOW)).not.toBe(false);
    expect(queueLegacy(store, { k: 'night' }, true, NOW)).toBe(false);
    expect(readOutbox(store)).toHaveLength(50);
    expect(readOutbox(store)[0]).toEqual({ id: expect.stringMatching(/^[0-9a-f]{16}$/), msg: { a: NOW, k: 'night' }, q: true });
    expect(queueLegacy(new MemoryStorage({}, { quota: 10 }), { k: 'night' }, true, NOW)).toBe(false);
  });
});

/** A room on a socket that records frames, with timers run by hand. */
async function roomOnFakeSocket(store = new MemoryStorage()) {
  const keys = await deriveLegacyKeys(SECRET, 'a');
  const sent: Record<string, unknown>[] = [];
  const socket: RoomSocket = { send: (t) => sent.push(JSON.parse(t) as Record<string, unknown>), isOpen: () => true };
  const filed: unknown[] = [];
  let reconnects = 0;
  const room = new LegacyRoom({
    store, keys, role: 'a', clock: { now: () => NOW }, timers: { set: () => 0, clear: () => undefined },
    onMessage: (m) => filed.push(m), onPeer: () => undefined, reconnect: () => reconnects++, active: () => true,
  });
  room.opened(socket);
  const partner = await deriveLegacyKeys(SECRET, 'b');
  const from = (body: object, id?: string) => sealBody(partner, partner.sending, body).then((b) => room.receive(JSON.stringify({ t: 'msg', b, ...(id ? { id } : {}) }), socket));
  return { store, room, sent, filed, from, reconnects: () => reconnects };
}

describe('the room', () => {
  it('without acknowledgements sends the outbox straight through, removing each', async () => {
    const r = await roomOnFakeSocket();
    queueLegacy(r.store, { k: 'night' }, true, NOW);
    queueLegacy(r.store, { k: 'nudge', n: 'hug' }, false, NOW);
    await r.room.receive(JSON.stringify({ t: 'peer', on: true, ack: false }), { send: () => undefined, isOpen: () => true });
    expect(r.sent).toEqual([]);
    // Frames only count from the room's current socket.
    await r.room.receive(JSON.stringify({ t: 'peer', on: true, ack: false }), (r.room as unknown as { socket: RoomSocket }).socket);
    expect(r.sent.map((f) => [f.t, f.q, f.id])).toEqual([['msg', 1, undefined], ['msg', 0, undefined]]);
    expect(readOutbox(r.store)).toEqual([]);
  });

  it('with acknowledgements keeps one message in flight until "stored"', async () => {
    const r = await roomOnFakeSocket();
    queueLegacy(r.store, { k: 'note', t: 'one' }, true, NOW);
    queueLegacy(r.store, { k: 'night' }, true, NOW);
    const socket = (r.room as unknown as { socket: RoomSocket }).socket;
    await r.room.receive(JSON.stringify({ t: 'peer', on: true, ack: true }), socket);
    expect(r.sent).toHaveLength(1);
    const first = r.sent[0]!.id as string;
    await r.room.receive(JSON.stringify({ t: 'stored', id: 'ffffffffffffffff' }), socket);
    expect(r.sent).toHaveLength(1);
    await r.room.receive(JSON.stringify({ t: 'stored', id: first }), socket);
    expect(r.sent).toHaveLength(2);
    expect(JSON.parse(r.store.getItem('nibbo.outbox.sent')!)).toEqual([first]);
  });

  it('answers the 41st message within a minute with nothing, and asks for it again on the next ping', async () => {
    const r = await roomOnFakeSocket();
    const id = (n: number) => n.toString(16).padStart(16, '0');
    for (let i = 0; i < 41; i++) await r.from({ k: 'night', i: id(i), s: NOW, a: NOW }, id(i));
    expect(r.filed).toHaveLength(40);
    expect(r.sent.filter((f) => f.t === 'got')).toHaveLength(40);
    r.room.pulse();
    expect(r.sent.at(-1)).toEqual({ t: 'pending' });
  });

  it('drops a message two hours ahead without "got", and answers a repeat with "got" without filing it twice', async () => {
    const r = await roomOnFakeSocket();
    await r.from({ k: 'night', i: 'aaaaaaaaaaaaaaaa', s: NOW + 2 * HOUR }, 'aaaaaaaaaaaaaaaa');
    expect(r.sent).toEqual([]);
    await r.from({ k: 'night', i: 'bbbbbbbbbbbbbbbb', s: NOW, a: NOW - 5 }, 'bbbbbbbbbbbbbbbb');
    await r.from({ k: 'night', i: 'bbbbbbbbbbbbbbbb', s: NOW, a: NOW - 5 }, 'bbbbbbbbbbbbbbbb');
    expect(r.filed).toEqual([{ k: 'night', sent: NOW, atOrigin: NOW - 5, deliveryId: 'bbbbbbbbbbbbbbbb' }]);
    expect(r.sent).toEqual([{ t: 'got', id: 'bbbbbbbbbbbbbbbb' }, { t: 'got', id: 'bbbbbbbbbbbbbbbb' }]);
  });

  it('drops a frame whose id disagrees with its body, and one that does not clean', async () => {
    const r = await roomOnFakeSocket();
    await r.from({ k: 'night', i: 'cccccccccccccccc', s: NOW }, 'dddddddddddddddd');
    await r.from({ k: 'gift', g: '<script>', i: 'eeeeeeeeeeeeeeee', s: NOW }, 'eeeeeeeeeeeeeeee');
    expect(r.filed).toEqual([]);
    expect(r.sent).toEqual([]);
  });
});

describe('forgetting a legacy pair', () => {
  it('removes the pair and its records and leaves a forget request with its room', async () => {
    const pair = { url: 'https://r.example', role: 'b', secret: SECRET };
    const records = ['nibbo.outbox', 'nibbo.outbox.sent', 'nibbo.keepsakes', 'nibbo.inbox', 'nibbo.pending', 'nibbo.partner', 'nibbo.seen2', 'nibbo.pair.paused'];
    const store = new MemoryStorage({ 'nibbo.pair': JSON.stringify(pair), 'nibbo.cfg': '{}', ...Object.fromEntries(records.map((k) => [k, '[]'])) });
    const room = (await deriveLegacyKeys(SECRET, 'b')).room;
    expect(await forgetLegacyPair(store, true, async () => room)).toBe(false);
    expect(await forgetLegacyPair(store, false, async () => room)).toBe(true);
    expect(Object.keys(store.snapshot()).sort()).toEqual(['nibbo.cfg', 'nibbo.wipe']);
    expect(takeWipeRequest(store)).toEqual({ room, url: 'https://r.example', role: 'b' });
    expect(store.getItem('nibbo.wipe')).toBeNull();
  });

  it('reads a forget request nested under pair, and one without a usable room', () => {
    const store = new MemoryStorage({ 'nibbo.wipe': JSON.stringify({ pair: { room: 'nope', url: 'https://r.example', role: 'a' } }) });
    expect(takeWipeRequest(store)).toEqual({ room: null, url: 'https://r.example', role: 'a' });
  });
});
