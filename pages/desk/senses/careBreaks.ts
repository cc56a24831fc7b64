// Water and stretch breaks: each counts the owner's time at the computer and,
// when its interval is up, the pet takes a sip or stretches, inviting the
// owner along when they have been at it for most of the interval.
import type { Behaviour } from '../behaviour/types';

/** Seconds without a cursor move after which the owner's activity starts over. */
export const WORK_PAUSE_S = 150;
/** The owner counts as present below this many still seconds. */
const PRESENT_S = 300;
/** Scenes a break may interrupt. */
const INTERRUPTIBLE: ReadonlySet<string> = new Set(['', 'fidget', 'watch', 'explore']);

/** The work counter: seconds of activity without a long pause. */
export function workStage(b: Behaviour, dt: number): void {
  const S = b.state;
  S.work = S.still > WORK_PAUSE_S ? 0 : S.work + dt;
}

export function careStage(b: Behaviour, dt: number): void {
  const S = b.state;
  const care = b.cfg().care;
  const counting =
    S.still < PRESENT_S &&
    !b.ctx.away() &&
    S.act === 'idle' &&
    b.ctx.mode() === '' &&
    !b.ui.small &&
    !S.tucked &&
    S.offer === null &&
    !b.ctx.serious();
  if (!counting) return;
  if (care.water) S.waterT += dt;
  if (care.stretch) S.stretchT += dt;
  if (S.quirk !== null || !INTERRUPTIBLE.has(b.life.scene)) return;
  // Water first, then stretch; one break a frame.
  if (due(b, 'water', care.water, care.waterEveryMin)) return;
  due(b, 'stretch', care.stretch, care.stretchEveryMin);
}

/** Starts the break when it is on and its count reached its interval; true when it did. */
function due(b: Behaviour, kind: 'water' | 'stretch', on: boolean, everyMin: number): boolean {
  const S = b.state;
  const interval = everyMin * 60;
  if (!on || (kind === 'water' ? S.waterT : S.stretchT) < interval) return false;
  if (kind === 'water') S.waterT = 0;
  else S.stretchT = 0;
  const invite = S.work >= 0.9 * interval;
  if (invite) S.work = 0;
  b.life.start(kind, invite);
  return true;
}
