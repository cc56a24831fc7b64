import { afterEach, describe, expect, it } from 'vitest';
import { offerHandoff, takeHandoff, withdrawHandoff } from './index';

const name = 'nibbo.test.handoff';
afterEach(() => withdrawHandoff(name));

describe('hand-over between pages', () => {
  it('hands the value over once', async () => {
    expect(offerHandoff(name, { draft: 'milk' })).toBe(true);
    expect(await takeHandoff(name)).toEqual({ draft: 'milk' });
    expect(await takeHandoff(name, { durationMs: 100 })).toBeUndefined();
  });

  it('a new offer replaces the earlier one', async () => {
    offerHandoff(name, 'old');
    offerHandoff(name, 'new');
    expect(await takeHandoff(name)).toBe('new');
  });

  it('does not answer once the offer is no longer good, and ends it', async () => {
    let good = false;
    offerHandoff(name, 'x', () => good);
    expect(await takeHandoff(name, { durationMs: 100 })).toBeUndefined();
    good = true;
    expect(await takeHandoff(name, { durationMs: 100 })).toBeUndefined();
  });

  it('an offer lapses after its time', async () => {
    offerHandoff(name, 'x', () => true, { durationMs: 30 });
    await new Promise((ok) => setTimeout(ok, 60));
    expect(await takeHandoff(name, { durationMs: 100 })).toBeUndefined();
  });

  it('ignores malformed requests', async () => {
    offerHandoff(name, 'x');
    const other = new BroadcastChannel(name);
    other.postMessage({ request: 'NOT-HEX' });
    other.postMessage('hello');
    other.close();
    expect(await takeHandoff(name)).toBe('x');
  });

  it('without broadcast channels offers are refused and takes give nothing', async () => {
    expect(offerHandoff(name, 'x', () => true, { open: () => null })).toBe(false);
    expect(await takeHandoff(name, { open: () => null })).toBeUndefined();
  });
});
