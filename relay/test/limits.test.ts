// Rate limits answer 429 with Retry-After, per device, and leave others
// alone; socket tickets run out.
import { expect, it } from 'vitest';
import { LiveSocket, pause } from './client';
import { makePair } from './pairs';
import { useRelay } from './setup';

const w = useRelay({ ratePerMinute: 60, ticketSeconds: 1 });

it('refuses a ticket past its time', async () => {
  const { a } = await makePair(w.relay.url, w.auth);
  const { ticket } = (await a.ok('ticket-mint')) as { ticket: string };
  await pause(1200);
  await expect(LiveSocket.open(w.relay.url, ticket)).rejects.toThrow(/401/);
});

it('answers 429 with Retry-After past the rate, for that device only', async () => {
  const { a, b } = await makePair(w.relay.url, w.auth);
  let refused = null;
  for (let i = 0; i < 15 && !refused; i++) {
    const r = await a.call('snapshot');
    if (r.status === 429) refused = r;
  }
  expect(refused?.body.error).toBe('too_many_requests');
  expect(Number(refused?.headers.get('retry-after'))).toBeGreaterThanOrEqual(1);
  expect(refused?.headers.get('access-control-expose-headers')).toContain('Retry-After');
  expect((await b.call('snapshot')).status).toBe(200);
});
