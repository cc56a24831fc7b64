// The pet window's frame callback. It runs one pet step per call, chooses the
// frame rate from how busy the pet is, draws only when a draw is due, and
// tells the frame scheduler when to call again: never more than 200 ms later,
// so timers and the cursor keep being looked at even when nothing is drawn.
// A due frame that would put the same pixels on screen again is skipped: it
// would cost the compositor as much as any other. A pet at rest is drawn on
// its rest beat only (restBeat.ts).
import { frameFlags, type FrameFacts, type FrameFlags } from './flags';
import { beatOf, REST_QUICK_HZ, restBeatHz, untilBeat } from './restBeat';

/** The longest step the pet ever takes (s); a frame after a long pause catches up no further. */
export const MAX_DT = 0.2;
/** Steps are never further apart than this (ms). */
export const MAX_STEP_GAP = 200;
/** Notice-only mode: only the waiting button shows, checked this often (ms). */
export const NOTICE_ONLY_DELAY = 85;
const NOTICE_ONLY_POLL_HZ = 12;

export interface DeskFrameDeps {
  /** The window is parked off screen for a full-screen program. */
  parked(): boolean;
  /** The page (and its window) is visible. */
  visible(): boolean;
  noticeOnly(): boolean;
  /** Notice-only mode: show the waiting button for notes. */
  showNotes(): void;
  tickPlacement(dt: number, pollHz: number): void;
  /** One pet step; returns whether anything still moves. */
  step(time: number, dt: number): boolean;
  /** The pet is tucked into its corner or away (invisible). */
  hiddenPet(): boolean;
  facts(moving: boolean): FrameFacts;
  /** Frames per second from the frame-rate policy. */
  rate(flags: FrameFlags): number;
  lite(): boolean;
  /**
   * Whether a draw now would put on screen what is already there. Optional:
   * without it every due frame is drawn.
   */
  unchanged?(): boolean;
  /** Draws the pet; `due` when a draw was asked for (resized, rebuilt, shown again), which draws it all. */
  render(due: boolean): void;
}

export interface DeskFrame {
  /** The frame function for the scheduler: (time ms, dt s) → delay ms or nothing. */
  frame(time: number, dt: number): number | undefined;
  /** Something changed that must be drawn at the next frame. */
  markRenderDue(): void;
}

export function createDeskFrame(deps: DeskFrameDeps): DeskFrame {
  let renderDue = true;
  let lastRender = -Infinity;
  // The rest beat last looked at: a pet at rest is drawn, if at all, at the first step of a beat.
  let lookedBeat = -1;
  const flagsOut: FrameFlags = { calm: false, quietEye: false, typing: false, settled: false, resting: false, dragging: false };

  return {
    markRenderDue() {
      renderDue = true;
    },
    frame(time, dt) {
      if (deps.parked() || !deps.visible()) return undefined;
      const step = Math.min(Math.max(dt, 0), MAX_DT);
      if (deps.noticeOnly()) {
        deps.showNotes();
        deps.tickPlacement(step, NOTICE_ONLY_POLL_HZ);
        return NOTICE_ONLY_DELAY;
      }
      const moving = deps.step(time, step);
      if (deps.hiddenPet()) {
        renderDue = true;
        return MAX_STEP_GAP;
      }
      const facts = deps.facts(moving);
      const flags = frameFlags(facts, flagsOut);
      const rate = Math.max(0.1, deps.rate(flags));
      const interval = 1000 / rate;
      let minimum = 0;
      if (flags.settled && (deps.lite() || facts.reduced)) minimum = 1000;
      else if (rate < 5) minimum = interval;
      const beatHz = restBeatHz(flags, facts.act);
      if (beatHz > 0 && facts.restless) minimum = Math.max(minimum, 1000 / REST_QUICK_HZ);
      let allowed = time - lastRender >= minimum - 4;
      if (beatHz > 0 && !facts.restless) {
        const beat = beatOf(time, beatHz);
        allowed &&= beat !== lookedBeat;
        lookedBeat = beat;
      } else lookedBeat = -1;
      // A due frame that would show nothing new is not drawn; the next frame looks again.
      if (renderDue || (allowed && !(deps.unchanged?.() ?? false))) {
        const due = renderDue;
        renderDue = false;
        lastRender = time;
        deps.render(due);
      }
      const delay = interval / Math.ceil(interval / MAX_STEP_GAP);
      return beatHz > 0 ? Math.min(delay, untilBeat(time, beatHz)) : delay;
    },
  };
}
