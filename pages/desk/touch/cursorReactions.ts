// The cursor's movements near a calm pet: shaking, zooming past, coming back
// after a while, hovering, and staying far away too long.
import { gate } from '../pet/state';
import type { TouchScope } from './scope';

export function cursorStage(sc: TouchScope): (dt: number, time: number) => void {
  const { b, deps } = sc;
  const { state: S, placement: P, ctx, ui } = b;
  const now = sc.now;
  return (dt: number, time: number): void => {
    const calm =
      S.act === 'idle' &&
      S.offer === null &&
      !b.life.busy &&
      S.quirk === null &&
      S.walk === 0 &&
      !P.held &&
      !ui.menuOpen &&
      S.directT <= 0 &&
      !(deps.skyNote?.() ?? false) &&
      ctx.mode() === '';
    if (!calm) return;
    const dist = b.sample.dist;
    while (S.flips.length > 0 && time - S.flips[0]! > 1.6) S.flips.shift();
    if (S.flips.length >= 5 && dist < 300 && gate(S, 'shake', 12, time)) {
      S.flips.length = 0;
      ctx.fire('shake');
    } else if (S.speed > 3800 && dist < 170 && !P.over && gate(S, 'startle', 25, time)) {
      ctx.fire('startle');
    } else if (b.sample.moved && S.wasStill > 90 && gate(S, 'back', 60, time)) {
      ctx.fire('back');
    } else if (
      S.still >= 2.2 &&
      S.still <= 8 &&
      dist < 190 &&
      !P.over &&
      now() - S.touchAt < 120_000 &&
      gate(S, 'hover', 45, time)
    ) {
      ctx.fire('hover');
    }
    if (dist > 700 && S.still < 40) S.farT += dt;
    else if (dist < 400) S.farT = 0;
    if (S.farT > 100 && !b.life.settled() && gate(S, 'lonely', 240, time)) {
      S.farT = 0;
      if (b.random() < 0.35 + 0.6 * b.cfg().personality.wanderlust) ctx.fire('lonely');
    }
  };
}
