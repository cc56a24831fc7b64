import { describe, expect, it } from 'vitest';
import { flush, monitor, setup } from './testing/hostWindow';

describe('click-through', () => {
  it('takes the cursor only over the pet or a control, telling the host only on change', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    // Window at x 810..1110, y 724..1032; the pet's centre at (960, 1032 − 99).
    p.hit = (x, y) => Math.hypot(x, y) < 50;
    p.zones = () => [{ left: 10, top: 10, right: 60, bottom: 40 }];
    const at = async (x: number, y: number) => {
      fake.cursor = { x, y };
      p.tick(1, 12);
      await flush();
      p.tick(0.01, 12);
    };
    await at(960, 930);
    expect(p.over).toBe(true);
    await at(960 + 5, 930);
    await at(1050, 760); // transparent part of the window
    expect(p.over).toBe(false);
    await at(830, 745); // inside the control
    await at(100, 100); // elsewhere on the desktop
    // The first one comes with the window itself.
    expect(fake.ignore).toEqual([true, false, true, false, true]);
  });

  it('wakes the loop when the cursor moves inside a window that ignores it', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    let woken = 0;
    p.onInput = () => woken++;
    fake.cursor = { x: 10, y: 10 };
    p.tick(1, 12);
    await flush();
    p.tick(0.01, 12);
    fake.cursor = { x: 900, y: 800 };
    p.tick(1, 12);
    await flush();
    expect(woken).toBe(1);
  });
});
