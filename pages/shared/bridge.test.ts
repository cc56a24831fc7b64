import { afterEach, describe, expect, it } from 'vitest';
import { hostBridge, resetHostBridge } from './bridge';

type G = { webkit?: unknown; __pomuTestBridge?: unknown };

afterEach(() => {
  delete (globalThis as G).webkit;
  delete (globalThis as G).__pomuTestBridge;
  resetHostBridge();
});

describe('hostBridge', () => {
  it('is null without a host (standalone page)', () => {
    expect(hostBridge()).toBeNull();
  });

  it('speaks the host protocol: window operations are prefixed, errors carry the host text', async () => {
    const sent: unknown[] = [];
    (globalThis as G).webkit = {
      messageHandlers: {
        pomu: {
          postMessage: async (m: { cmd: string }) => {
            sent.push(m);
            return m.cmd === 'sense'
              ? JSON.stringify({ ok: false, error: 'Not allowed here.' })
              : JSON.stringify({ ok: true, value: null });
          },
        },
      },
    };
    const b = hostBridge()!;
    await b.window.setPosition(10, 20);
    expect(sent).toEqual([{ cmd: 'window.set_position', args: { x: 10, y: 20 } }]);
    await expect(b.invoke('sense', {})).rejects.toThrow('Not allowed here.');
    // The host reports every download it saves or drops.
    expect(b.reportsDownloads).toBe(true);
  });

  it('uses an installed test bridge and passes its failures on as errors', async () => {
    (globalThis as G).__pomuTestBridge = {
      call: (cmd: string) => {
        if (cmd === 'open_setup_url') throw new Error('Unknown setup page.');
        return { cmd };
      },
    };
    const b = hostBridge()!;
    await expect(b.invoke('open_editor', { page: null })).resolves.toEqual({ cmd: 'open_editor' });
    await expect(b.invoke('open_setup_url', { page: 'Google' })).rejects.toThrow('Unknown setup page.');
    // A stand-in reports downloads only when it says so.
    expect(b.reportsDownloads).toBe(false);
    resetHostBridge();
    (globalThis as G).__pomuTestBridge = { call: () => null, reportsDownloads: true };
    expect(hostBridge()!.reportsDownloads).toBe(true);
  });
});
