import { describe, expect, it } from 'vitest';
import { flush, monitor, setup } from './testing/hostWindow';

describe('window position', () => {
  it('sends a position only when it moved by a whole pixel', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.walk(600);
    const before = fake.positions.length;
    for (let i = 0; i < 10; i++) p.walk(0.3);
    // 3 px of walking in tenths of a pixel: at most three more moves.
    expect(fake.positions.length - before).toBeLessThanOrEqual(3);
    expect(fake.positions.length - before).toBeGreaterThanOrEqual(2);
  });
});

describe('resizing', () => {
  it('keeps the pet centred and on the floor, one resize at a time', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    const centre = p.where().x;
    const a = p.resize(1.6);
    await flush(); // the first resize is with the host now
    const b = p.resize(1.2);
    const c = p.resize(1); // targets: only the latest waiting one is applied
    await Promise.all([a, b, c]);
    expect(fake.overlapped).toBe(false);
    expect(fake.sizes.slice(1)).toEqual([
      [448, 638],
      [300, 440],
    ]);
    expect(p.where().x).toBeCloseTo(centre, 5);
    expect(fake.last).toEqual([Math.round(centre - 150), 1032 - 440]);
  });

  it('asks for menu room and gives it back', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    await p.menuSpace(1);
    // Extra height up to a 560 px window, extra width up to 304 px.
    expect(fake.sizes[1]).toEqual([604, 560]);
    // The window grows to the right of the pet; the pet itself stays put.
    expect(p.where().x).toBeCloseTo(960, 0);
    expect(p.shift).toBeCloseTo(-152, 5);
    await p.menuSpace(0);
    expect(fake.sizes[2]).toEqual([300, 308]);
    expect(p.shift).toBeCloseTo(0, 5);
  });
});

describe('host failures', () => {
  it('sends a position again after the host failed to take it', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    fake.failing = { position: true, scale: true };
    p.dock(960);
    await flush();
    const before = fake.positions.length;
    fake.failing.position = false;
    p.walk(0);
    await flush();
    expect(fake.positions.length).toBe(before + 1);
    expect(fake.last).toEqual([810, 724]);
    // A failed scale-factor read keeps the factor it had.
    await p.resize(1);
    expect(p.window.scale).toBe(1);
  });
});
