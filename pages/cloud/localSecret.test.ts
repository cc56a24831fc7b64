import { describe, expect, it } from 'vitest';
import type { HostBridge } from '../shared';
import { MSG_INVALID_LOCAL_SECRET, hostLocalSecret } from './localSecret';

function bridge(answer: (args: Record<string, unknown>) => unknown = (a) => a.data) {
  const calls: Record<string, unknown>[] = [];
  const b = { invoke: async (_cmd: string, args: Record<string, unknown>) => (calls.push(args), answer(args)) } as unknown as HostBridge;
  return { calls, secrets: hostLocalSecret(b) };
}

const bytes = (n: number) => new Uint8Array(n).fill(1);

describe('local_secret from the page', () => {
  it.each([
    ['a binding of 7 bytes', true, bytes(1), 'Tandrel'],
    ['a binding of 129 bytes', true, bytes(1), `Tandrel:${'x'.repeat(121)}`],
    ['a binding with another prefix', true, bytes(1), 'Pomu:abcdefgh'],
    ['nothing to seal', true, bytes(0), 'Tandrel:'],
    ['1025 bytes to seal', true, bytes(1025), 'Tandrel:'],
    ['4097 bytes to unseal', false, bytes(4097), 'Tandrel:'],
  ])('refuses %s without calling the host', async (_name, protect, data, binding) => {
    const { calls, secrets } = bridge();
    await expect((protect ? secrets.protect : secrets.unprotect)(data, binding)).rejects.toThrow(MSG_INVALID_LOCAL_SECRET);
    expect(calls).toEqual([]);
  });

  it('passes the limits themselves and wipes its copies', async () => {
    const { calls, secrets } = bridge();
    expect(await secrets.protect(bytes(1024), 'Tandrel:')).toHaveLength(1024);
    expect(await secrets.unprotect(bytes(1024), `Tandrel:${'x'.repeat(120)}`)).toHaveLength(1024);
    expect(calls.every((c) => (c.data as number[]).every((b) => b === 0))).toBe(true);
    expect(calls.map((c) => c.protect)).toEqual([true, false]);
  });

  it.each([
    ['not a list', () => 'x'],
    ['an empty list', () => []],
    ['a value above 255', () => [1, 256]],
    ['more than 1024 bytes unsealed', () => Array(1025).fill(0)],
  ])('refuses a host answer that is %s', async (_name, answer) => {
    const { secrets } = bridge(answer);
    await expect(secrets.unprotect(bytes(4), 'Tandrel:x')).rejects.toThrow(MSG_INVALID_LOCAL_SECRET);
  });

  it("passes the host's own refusal on unchanged", async () => {
    const { secrets } = bridge(() => {
      throw new Error('Windows could not protect or unlock this Pomu secret.');
    });
    await expect(secrets.unprotect(bytes(4), 'Tandrel:x')).rejects.toThrow('Windows could not protect or unlock this Pomu secret.');
  });
});
