import { describe, expect, it } from 'vitest';
import { pickMonitor } from './pickMonitor';
import { flush, monitor, setup } from './testing/hostWindow';

describe('monitor changes', () => {
  it('moves the pet onto a remaining monitor when its own is removed', async () => {
    const a = monitor(0, 0, 1920, 1080, 1);
    const b = monitor(1920, 0, 1920, 1080, 1, { x: 1980, y: 0, width: 1860, height: 1080 });
    const { fake, p } = setup([a, b]);
    await p.start();
    p.x = 2500;
    await p.monitors.choose();
    p.dock(2600);
    expect(fake.last![0]).toBeGreaterThan(1980);
    fake.monitors = [a];
    fake.reported = a;
    await p.monitors.follow();
    expect(fake.last).toEqual([1620, 724]);
  });

  it('lets a drag across monitors carry the window unclamped until it ends', async () => {
    const a = monitor(0, 0, 1920, 1080, 1);
    const b = monitor(1920, 0, 1920, 1080, 1);
    const { fake, p } = setup([a, b]);
    await p.start();
    p.dock(1800);
    fake.cursor = { x: 1800, y: 900 };
    p.tick(1, 60);
    await flush();
    p.grab();
    fake.cursor = { x: 1990, y: 900 };
    p.tick(1, 60);
    await flush();
    p.tick(1, 60);
    await flush();
    expect(fake.last).toEqual([1840, 724]);
    p.held = false;
    await p.position();
    expect(fake.last).toEqual([1620, 724]);
  });

  it('keeps the previous monitors when listing fails', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    fake.monitors = [];
    await p.monitors.follow();
    expect(p.monitors.bounds.floor).toBe(724);
  });

  it('picks the monitor under the window centre, else under the cursor', () => {
    const a = monitor(0, 0, 1920, 1080, 1);
    const b = monitor(1920, 0, 2560, 1440, 1.5);
    expect(pickMonitor([a, b], { x: 2000, y: 100 }, { x: 10, y: 10 })).toBe(b);
    expect(pickMonitor([a, b], { x: -50, y: 100 }, { x: 10, y: 10 })).toBe(a);
    expect(pickMonitor([a, b], { x: -50, y: 100 }, null)).toBeNull();
    // Right and bottom edges belong to the next monitor.
    expect(pickMonitor([a, b], { x: 1920, y: 0 }, null)).toBe(b);
  });
});
