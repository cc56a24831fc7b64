// The cloud socket's texts and address: what the loop takes from a frame,
// and what it ignores.
import { describe, expect, it } from 'vitest';
import { liveInTime, readSocketText, socketProtocols, socketUrl } from './cloudSocket';

describe('cloud socket texts', () => {
  const live = { id: 'e', actor: 'a', cipher: 'c' };
  it.each([
    ['presence', '{"peer":true}', { peer: true }],
    ['absence', '{"peer":false}', { peer: false }],
    ['the update nudge', '{"update":true}', { update: true }],
    ['an update that is not true', '{"update":1}', {}],
    ['a live message', JSON.stringify({ live }), { live }],
    ['a live message missing its cipher', '{"live":{"id":"e","actor":"a"}}', {}],
    ['a live message with a number for an id', '{"live":{"id":1,"actor":"a","cipher":"c"}}', {}],
    ['the relay refusing a frame', '{"error":"invalid_frame"}', {}],
    ['not JSON', 'pong?', null],
    ['JSON that is no object', '[{"peer":true}]', null],
  ])('%s', (_name, text, frame) => {
    expect(readSocketText(text)).toEqual(frame);
  });

  it('reads a text of 8000 characters and ignores one a character longer', () => {
    const of = (n: number) => {
      const head = '{"peer":true,"pad":"';
      return `${head}${'x'.repeat(n - head.length - 2)}"}`;
    };
    expect(of(8000)).toHaveLength(8000);
    expect(readSocketText(of(8000))).toEqual({ peer: true });
    expect(readSocketText(of(8001))).toBeNull();
  });

  it('takes a live message 59 s from its time either way, not 61 s', () => {
    const now = 1_000_000_000;
    expect([-61_000, -59_000, 0, 59_000, 61_000].map((d) => liveInTime(now + d, now))).toEqual([false, true, true, true, false]);
  });

  it('opens the socket on the relay origin with the ticket as the second subprotocol', () => {
    expect(socketUrl('https://relay.example')).toBe('wss://relay.example/v2/socket');
    expect(socketUrl('http://127.0.0.1:8787')).toBe('ws://127.0.0.1:8787/v2/socket');
    expect(socketProtocols('T')).toEqual(['nibbo-v2', 'T']);
  });
});
