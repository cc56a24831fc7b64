import { describe, expect, it } from 'vitest';
import { flush, monitor, setup } from './testing/hostWindow';

describe('full screen', () => {
  it('parks the window and brings it back', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.setSenses({ music: false, calls: false, windows: false, fullscreen: true });
    let visibility = 0;
    p.onVisibilityChange = () => visibility++;
    const home = fake.last;
    p.shouldHide(true);
    await flush();
    expect(p.hidden).toBe(true);
    expect(fake.last).toEqual([-30000, -30000]);
    // Whatever of it a window manager keeps on screen lets clicks through.
    expect(fake.ignore.at(-1)).toBe(true);
    p.shouldHide(false);
    await flush();
    expect(fake.last).toEqual(home);
    expect(visibility).toBe(2);
  });

  it('shows only the waiting button when something waits, the whole pet for 25 s after a click', async () => {
    const { fake, p, clock } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.setSenses({ music: false, calls: false, windows: false, fullscreen: true });
    const marks: boolean[] = [];
    p.onNoticeOnly = (on) => marks.push(on);
    p.hasNotice = () => true;
    p.shouldHide(true);
    await flush();
    expect([p.noticeOnly, p.hidden]).toEqual([true, false]);
    p.openNotice();
    clock.t += 20_000;
    p.shouldHide(true);
    expect(p.noticeOnly).toBe(false);
    clock.t += 6_000;
    p.shouldHide(true);
    expect(p.noticeOnly).toBe(true);
    expect(marks).toEqual([true, false, true]);
    expect(fake.positions.some(([x]) => x === -30000)).toBe(false);
  });

  it('never hides while the owner holds the pet, nor with the setting off', async () => {
    const { p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.shouldHide(true);
    expect(p.hidden).toBe(false);
    p.setSenses({ music: false, calls: false, windows: false, fullscreen: true });
    p.held = true;
    p.shouldHide(true);
    expect(p.hidden).toBe(false);
  });
});
