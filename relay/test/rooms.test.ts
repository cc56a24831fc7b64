// Legacy rooms: presence, held messages with acknowledgements, wipe, limits.
import { randomBytes } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { LiveSocket, seal } from './client';
import { useRelay } from './setup';

// A frame rate high enough to fill a side's held messages from one connection.
const w = useRelay({ roomFramesPerMinute: 1000 });

type Frame = Record<string, unknown>;
const roomId = () => randomBytes(16).toString('hex');
const did = () => randomBytes(8).toString('hex');

function join(room: string, side: 'a' | 'b', ack = true): Promise<LiveSocket> {
  const url = `${w.relay.url.replace(/^http/, 'ws')}/v1/room/${room}?side=${side}${ack ? '&delivery=ack' : ''}`;
  return LiveSocket.connect(url, []);
}

const msg = async (q: 0 | 1, id?: string) => JSON.stringify({ t: 'msg', b: await seal('hello'), q, ...(id ? { id } : {}) });

describe('legacy rooms', () => {
  it('reports presence and passes messages between the sides', async () => {
    const room = roomId();
    const a = await join(room, 'a');
    expect(await a.next()).toEqual({ t: 'peer', on: false, ack: true });
    const b = await join(room, 'b', false);
    expect(await b.next()).toEqual({ t: 'peer', on: true, ack: false });
    expect(await a.next()).toEqual({ t: 'peer', on: true, ack: true });

    const id = did();
    const text = await msg(1, id);
    a.send(text);
    expect(await a.next()).toEqual({ t: 'stored', id });
    expect(await b.next()).toEqual({ t: 'msg', b: JSON.parse(text).b, id });
    // Live-only messages go straight through.
    a.send(await msg(0, did()));
    expect((await b.next()).t).toBe('msg');

    b.close();
    expect(await a.next()).toEqual({ t: 'away' });
    // b does not acknowledge, so what it was sent is not offered again.
    const b2 = await join(room, 'b', false);
    await b2.next((f: Frame) => f.t === 'peer');
    a.send(JSON.stringify({ t: 'pending' }));
    await new Promise((r) => setTimeout(r, 200));
    expect(b2.frames).toEqual([]);
    a.close();
    b2.close();
  });

  it('holds messages for an absent acknowledging side until it answers got', async () => {
    const room = roomId();
    const a = await join(room, 'a');
    await a.next();
    const ids = [did(), did()];
    for (const id of ids) {
      a.send(await msg(1, id));
      expect(await a.next()).toEqual({ t: 'stored', id });
    }
    // A repeat of a held message is stored once.
    a.send(await msg(1, ids[0]));
    expect(await a.next()).toEqual({ t: 'stored', id: ids[0] });
    a.send(await msg(0, did())); // not held: nobody there
    a.send('ping');
    await a.next((f) => (f as unknown) === 'pong');

    const b = await join(room, 'b');
    expect(await b.next()).toEqual({ t: 'peer', on: true, ack: true });
    expect([(await b.next()).id, (await b.next()).id]).toEqual(ids);
    b.send(JSON.stringify({ t: 'got', id: ids[0] }));
    b.send(JSON.stringify({ t: 'pending' }));
    expect(await b.next()).toMatchObject({ t: 'msg', id: ids[1] });
    b.send(JSON.stringify({ t: 'got', id: ids[1] }));
    b.send(JSON.stringify({ t: 'pending' }));
    await new Promise((r) => setTimeout(r, 200));
    expect(b.frames).toEqual([]);

    // Wipe drops everything held.
    b.close();
    await a.next((f: Frame) => f.t === 'away');
    a.send(await msg(1, did()));
    await a.next();
    a.send(JSON.stringify({ t: 'wipe' }));
    a.send('ping');
    await a.next((f) => (f as unknown) === 'pong');
    const b3 = await join(room, 'b');
    await b3.next();
    await new Promise((r) => setTimeout(r, 200));
    expect(b3.frames.filter((f) => (f as Frame).t === 'msg')).toEqual([]);
    a.close();
    b3.close();
  });

  it('answers full past the held limit and refuses bad frames and addresses', async () => {
    const room = roomId();
    const a = await join(room, 'a');
    await a.next();
    for (let i = 0; i < 200; i++) a.send(await msg(1, did()));
    for (let i = 0; i < 200; i++) await a.next((f: Frame) => f.t === 'stored');
    const last = did();
    a.send(await msg(1, last));
    expect(await a.next()).toEqual({ t: 'full', id: last });
    for (const bad of ['nope', '{"t":"msg","b":"!!"}', '{"t":"msg","b":"AAAA","q":1,"id":"xyz"}', '[]']) {
      a.send(bad);
      expect(await a.next()).toEqual({ t: 'error', error: 'invalid_frame' });
    }
    a.send('{"t":"dance"}');
    expect(await a.next()).toEqual({ t: 'error', error: 'unknown_frame' });
    a.close();
    const base = w.relay.url.replace(/^http/, 'ws');
    await expect(LiveSocket.connect(`${base}/v1/room/xyz?side=a`, [])).rejects.toThrow(/400/);
    await expect(LiveSocket.connect(`${base}/v1/room/${room}?side=c`, [])).rejects.toThrow(/400/);
    await expect(LiveSocket.connect(`${base}/v1/room/${room}?side=a`, [], 'https://evil.example')).rejects.toThrow(/403/);
  });
});
