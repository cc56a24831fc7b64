// Legacy rooms hold each side to its frame rate and close a side that keeps
// sending what the room does not take; a reconnect starts neither count over.
import { randomBytes } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { LiveSocket, seal } from './client';
import { useRelay } from './setup';

const w = useRelay();

type Frame = Record<string, unknown>;
const roomId = () => randomBytes(16).toString('hex');
const did = () => randomBytes(8).toString('hex');

async function join(room: string, side: 'a' | 'b'): Promise<LiveSocket> {
  const s = await LiveSocket.connect(`${w.relay.url.replace(/^http/, 'ws')}/v1/room/${room}?side=${side}&delivery=ack`, []);
  await s.next((f: Frame) => f.t === 'peer');
  return s;
}

describe('legacy room limits', () => {
  it('closes a side with 1008 after 20 invalid frames in a minute, counted across reconnects', async () => {
    const room = roomId();
    const first = await join(room, 'a');
    for (let i = 0; i < 15; i++) first.send(i % 2 ? 'not json' : '{"t":"dance"}');
    for (let i = 0; i < 15; i++) await first.next((f: Frame) => f.t === 'error');
    first.close();

    const again = await join(room, 'a');
    for (let i = 0; i < 10; i++) again.send('[]');
    expect(await again.closedWith()).toBe(1008);
    expect(again.frames.filter((f) => (f as Frame).t === 'error')).toHaveLength(5);

    // The other side has its own count.
    const other = await join(room, 'b');
    other.send('nope');
    expect(await other.next()).toEqual({ t: 'error', error: 'invalid_frame' });
    other.close();
  });

  it('keeps a side to 120 frames a minute when it reconnects', async () => {
    const room = roomId();
    const send = async (s: LiveSocket, n: number) => {
      const ids = Array.from({ length: n }, did);
      for (const id of ids) s.send(JSON.stringify({ t: 'msg', b: await seal('hi'), q: 1, id }));
      const answers: string[] = [];
      for (const id of ids) answers.push(String((await s.next((f: Frame) => f.id === id)).t));
      return answers;
    };
    const first = await join(room, 'a');
    expect(new Set(await send(first, 100))).toEqual(new Set(['stored']));
    first.close();
    const again = await join(room, 'a');
    expect(await send(again, 30)).toEqual([...Array(20).fill('stored'), ...Array(10).fill('full')]);
    again.close();
  });
});
