// The live socket: tickets, presence, update nudges, live messages, frames.
import { describe, expect, it } from 'vitest';
import { LiveSocket, seal } from './client';
import { generation, makePair } from './pairs';
import { useRelay } from './setup';

const w = useRelay();
const socketUrl = () => `${w.relay.url.replace(/^http/, 'ws')}/v2/socket`;

describe('socket', () => {
  it('reports presence, carries live messages to the partner and nudges on appends', async () => {
    const { a, b } = await makePair(w.relay.url, w.auth);
    const sa = await a.socket();
    expect(await sa.next()).toEqual({ peer: false });
    // A live message to a partner who is not connected is not kept.
    expect(await a.ok('live', { id: crypto.randomUUID(), cipher: await seal('hi') })).toEqual({ peer: false });

    const sb = await b.socket();
    expect(await sb.next()).toEqual({ peer: true });
    expect(await sa.next()).toEqual({ peer: true });

    const live = { id: crypto.randomUUID(), cipher: await seal('a wave') };
    expect(await a.ok('live', live)).toEqual({ peer: true });
    expect(await sb.next()).toEqual({ live: { ...live, actor: a.person.account } });

    await b.ok('append', { generation: await generation(b), events: [{ id: crypto.randomUUID(), cipher: await seal('note') }] });
    expect(await sa.next()).toEqual({ update: true });

    // Keep-alive, and frames the relay does not take.
    sb.send('ping');
    expect(await sb.next((f) => (f as unknown) === 'pong')).toBe('pong');
    sb.send('not json');
    expect(await sb.next()).toEqual({ error: 'invalid_frame' });
    sb.send('{"t":"msg"}');
    expect(await sb.next()).toEqual({ error: 'unknown_frame' });

    sb.close();
    expect(await sa.next()).toEqual({ peer: false });
    expect(sa.frames).toEqual([]);
    sa.close();
  });

  it('closes a socket that keeps sending frames the relay does not take', async () => {
    const { a } = await makePair(w.relay.url, w.auth);
    const s = await a.socket();
    for (let i = 0; i < 25; i++) s.send('junk');
    expect(await s.closedWith()).toBe(1008);
    expect(s.frames.filter((f) => (f as { error?: string }).error === 'invalid_frame').length).toBeLessThanOrEqual(20);
  });

  it('replaces an older socket of the same device with close code 4000', async () => {
    const { a } = await makePair(w.relay.url, w.auth);
    const first = await a.socket();
    const second = await a.socket();
    expect(await first.closedWith()).toBe(4000);
    expect(await second.next()).toEqual({ peer: false });
    second.close();
  });

  it('refuses reused, forged and ticketless upgrades and other origins', async () => {
    const { pair, a } = await makePair(w.relay.url, w.auth);
    const { ticket } = (await a.ok('ticket-mint')) as { ticket: string };
    expect(ticket.startsWith(`${pair}.`)).toBe(true);
    (await LiveSocket.open(w.relay.url, ticket)).close();
    await expect(LiveSocket.open(w.relay.url, ticket)).rejects.toThrow(/401/);

    const forged = `${pair}.${Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url')}`;
    await expect(LiveSocket.open(w.relay.url, forged)).rejects.toThrow(/401/);
    const { ticket: fresh } = (await a.ok('ticket-mint')) as { ticket: string };
    await expect(LiveSocket.connect(socketUrl(), [fresh])).rejects.toThrow(/401/);
    await expect(LiveSocket.open(w.relay.url, fresh, 'https://evil.example')).rejects.toThrow(/403/);
    // Those refusals did not use the ticket up.
    (await LiveSocket.open(w.relay.url, fresh)).close();
  });
});
