import type { Behaviour, HookStage } from '../behaviour/types';
import { cursorPollRate, sampleCursor } from './cursor';
import { sleepStage } from './sleep';
import { synthesisePose } from './poseSynth';
import { senseInterval } from '../senses/interval';

export { STEP_STAGES, type HookStage, type StepHook, type StepHooks, type StepStage } from '../behaviour/types';

function runHook(b: Behaviour, stage: HookStage, dt: number, time: number): void {
  b.trace?.(stage);
  const h = b.hooks[stage];
  if (h) h(b, dt, time);
}

/**
 * One frame of the pet: called by the frame loop with dt already capped at
 * 0.2 s and the frame time in seconds. Returns whether anything still moves,
 * so the loop can slow down when the pet rests.
 */
export function petStep(b: Behaviour, dt: number, time: number): boolean {
  const S = b.state;
  const P = b.placement;
  const nowMs = b.clock.now();
  if (dt > 0.2) dt = 0.2;
  if (!(dt >= 0)) dt = 0;

  b.trace?.('time');
  S.t += dt;
  b.time = time;

  b.trace?.('cursor');
  const d = Math.sqrt(P.cursor.x * P.cursor.x + P.cursor.y * P.cursor.y);
  S.far = d > 800 && !S.caring && !P.over && S.still > 3;
  const cfg = b.cfg();
  const rate = cursorPollRate(P.held, P.falling, b.ui.menuOpen, S.act === 'sleep', S.far, cfg.lite);
  b.pollHz = rate;
  const fg = P.sense.fg;
  P.senseMs = senseInterval(
    P.held,
    P.falling,
    S.music && cfg.senses.dance,
    fg !== null && fg.caret !== undefined,
    S.act === 'sleep',
    S.far,
    cfg.lite,
  );
  P.tick(dt, rate);
  sampleCursor(S, P.cursor, P.abs, fg ? fg.id : null, dt, time, nowMs, b.sample);

  b.trace?.('timers');
  timersAndDecays(b, dt);

  runHook(b, 'calls', dt, time);
  runHook(b, 'pickup', dt, time);
  runHook(b, 'cuddle', dt, time);
  runHook(b, 'poke', dt, time);
  b.trace?.('land');
  if (S.act === 'land' && S.t > 0.5) b.setAct('idle');
  b.trace?.('sleep');
  sleepStage(b, dt, time);
  runHook(b, 'petting', dt, time);
  runHook(b, 'music', dt, time);
  runHook(b, 'cursorReactions', dt, time);
  runHook(b, 'deskLayout', dt, time);
  runHook(b, 'playStrip', dt, time);
  runHook(b, 'waiting', dt, time);
  runHook(b, 'work', dt, time);
  // The daily clock looks every 4 s, and only while the owner is about.
  S.clockIn -= dt;
  if (S.clockIn <= 0 && S.sinceMove < 30) {
    S.clockIn = 4;
    runHook(b, 'dailyClock', dt, time);
  } else b.trace?.('dailyClock');
  runHook(b, 'focus', dt, time);
  runHook(b, 'care', dt, time);
  runHook(b, 'weather', dt, time);
  runHook(b, 'partner', dt, time);
  runHook(b, 'focusHover', dt, time);
  runHook(b, 'offers', dt, time);

  b.trace?.('pose');
  return synthesisePose(b, dt, time);
}

function timersAndDecays(b: Behaviour, dt: number): void {
  const S = b.state;
  // Walk from the last so a timer that adds a timer does not disturb the walk.
  for (let i = S.timers.length - 1; i >= 0; i--) {
    const e = S.timers[i]!;
    e.t -= dt;
    if (e.t <= 0) {
      S.timers.splice(i, 1);
      try {
        e.fn();
      } catch (err) {
        b.log('timer', err);
      }
    }
  }
  if (S.moodT > 0) {
    S.moodT -= dt;
    if (S.moodT <= 0) {
      S.moodT = 0;
      S.mood = S.act === 'sleep' ? 'sleepy' : 'neutral';
    }
  }
  b.bubbleTick(dt);
  S.directT -= dt;
  S.crownT -= dt;
  S.flowerT -= dt;
  S.capT -= dt;
  if (S.pulseT > 0) S.pulseT = Math.max(0, S.pulseT - dt);
  else if (S.pulse > 0) S.pulse = Math.max(0, S.pulse - 0.4 * dt);
  if (S.beat) S.beatFade = 4;
  else if (S.beatFade > 0) S.beatFade = Math.max(0, S.beatFade - dt);
}
