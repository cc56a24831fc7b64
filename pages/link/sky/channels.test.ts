import { afterEach, describe, expect, it } from 'vitest';
import { SKY_PREVIEW_CHANNEL, askDesk, type DeskAnswer } from './channels';

// The pet window's side, as far as these tests need it: answers each request after `answer` says how.
let pet: BroadcastChannel | null = null;
afterEach(() => {
  pet?.close();
  pet = null;
});
function petAnswers(answer: (m: Record<string, unknown>) => unknown): void {
  pet = new BroadcastChannel(SKY_PREVIEW_CHANNEL);
  pet.onmessage = (e) => {
    const reply = answer(e.data as Record<string, unknown>);
    if (reply !== undefined) pet!.postMessage(reply);
  };
}

describe('asking the desk to play', () => {
  const cases: [string, (m: Record<string, unknown>) => unknown, DeskAnswer][] = [
    ['it played', (m) => ({ request: m['request'], played: true }), 'played'],
    ['the pet was busy', (m) => ({ request: m['request'], played: false }), 'busy'],
    ['an answer to another request is not taken', () => ({ request: '0000000000000000', played: true }), 'silent'],
    ['an answer without a verdict is not taken', (m) => ({ request: m['request'] }), 'silent'],
    ['no pet window answers', () => undefined, 'silent'],
  ];
  it.each(cases)('%s', async (_name, answer, expected) => {
    petAnswers(answer);
    expect(await askDesk({ trace: 'AQIBAgIA' }, { durationMs: 200 })).toBe(expected);
  });

  it('sends the drawing with a fresh request', async () => {
    const seen: Record<string, unknown>[] = [];
    petAnswers((m) => (seen.push(m), { request: m['request'], played: true }));
    await askDesk({ trace: 'AQIBAgIA' });
    expect(seen).toEqual([{ trace: 'AQIBAgIA', request: expect.stringMatching(/^[0-9a-f]{16}$/) }]);
  });

  it('without broadcast channels there is no one to ask', async () => {
    expect(await askDesk({ trace: 'AQIBAgIA' }, { open: () => null })).toBe('unavailable');
  });
});
