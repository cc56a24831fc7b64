// The pet window's frame loop: the frame scheduler over the frame callback,
// the facts and rate the callback asks for, what wakes the loop, and the
// benchmarks' frame record and fast-forward.
import type { PetConfig } from '../../shared';
import { createFrameScheduler, type FrameScheduler } from '../../render';
import type { Behaviour } from '../behaviour/types';
import type { Interaction } from '../interaction/installInteraction';
import { petStep } from '../pet/step';
import type { PetPlacement } from '../placement/petPlacement';
import type { DeskSurface } from '../surface';
import { createDeskFrame, MAX_DT } from './deskFrame';
import { frameFactsOf, rateChooser } from './facts';
import type { FrameFlags } from './flags';
import type { Drawing } from './installDrawing';

export interface FrameLoopDeps {
  doc: Document;
  b: Behaviour;
  placement: PetPlacement;
  cfg: () => PetConfig;
  reduced: () => boolean;
  drawing: Drawing;
  interaction: Interaction;
  surface: DeskSurface;
  /** What follows each pet step on the page (marks, the focus pill, the canvas layout, the portal). */
  afterStep: () => void;
}

export interface FrameLoop {
  readonly scheduler: FrameScheduler;
  /** Wakes the loop on a canvas's pointer presses and entries. */
  listen(canvas: HTMLCanvasElement): void;
  /** Number of pet steps run. */
  readonly steps: number;
  readonly rate: number;
  readonly flags: FrameFlags | null;
  /** How long the latest frame took, step, drawing and portal together (ms). */
  readonly frameMs: number;
  recordFrames(): () => number[];
  advance(seconds: number): { frames: number; drawn: number; drawMs: number };
}

/** Creates the loop; `start` runs its first frame. */
export function installFrameLoop(d: FrameLoopDeps): FrameLoop & { start(): void } {
  const { doc, b, placement, drawing, surface } = d;
  const win = doc.defaultView ?? window;
  const S = b.state;
  let steps = 0;
  let frameLog: number[] | null = null;
  const rates = rateChooser(b, d.cfg, () => drawing.renderer);
  const frame = createDeskFrame({
    parked: () => placement.hidden,
    visible: () => doc.visibilityState !== 'hidden',
    noticeOnly: () => placement.noticeOnly,
    showNotes: () => d.interaction.waiting.showNotes(),
    tickPlacement: (dt, hz) => placement.tick(dt, hz),
    step: (time, dt) => {
      steps++;
      frameLog?.push(time);
      drawing.stepped();
      const moving = petStep(b, dt, time / 1000);
      d.afterStep();
      return moving;
    },
    hiddenPet: () => S.tucked || placement.ghost,
    facts: frameFactsOf(b, placement, surface, d.reduced),
    rate: (flags) => rates.rate(flags),
    lite: () => d.cfg().lite,
    unchanged: () => drawing.unchanged(),
    render: (due) => {
      drawing.draw(due);
      if (frameLog && frameLog.length > 0) frameLog[frameLog.length - 1] = -Math.abs(frameLog[frameLog.length - 1]!);
    },
  });
  surface.renderDue = () => frame.markRenderDue();
  // Frame time runs ahead of the scheduler's clock by the time `advance` has run through.
  let advanced = 0;
  let frameMs = 0;
  const sched = createFrameScheduler((t, dt) => {
    const t0 = performance.now();
    try {
      return frame.frame(t + advanced, dt);
    } finally {
      frameMs = performance.now() - t0;
    }
  });
  const wake = () => {
    if (placement.hidden || doc.visibilityState === 'hidden') return;
    sched.wake();
  };
  surface.wake = wake;
  placement.onInput = wake;
  const visibility = () => {
    sched.pause();
    frame.markRenderDue();
    wake();
  };
  placement.onVisibilityChange = visibility;
  doc.addEventListener('visibilitychange', visibility);
  win.addEventListener('resize', () => {
    surface.relayout();
    frame.markRenderDue();
    wake();
  });

  return {
    scheduler: sched,
    // The first picture is drawn at once, not at the engine's next animation frame.
    start: () => sched.frameNow(),
    listen(c) {
      for (const type of ['pointerdown', 'pointerup', 'pointerenter']) c.addEventListener(type, wake);
    },
    get steps() {
      return steps;
    },
    get rate() {
      return rates.last;
    },
    get flags() {
      return rates.flags;
    },
    get frameMs() {
      return frameMs;
    },
    recordFrames() {
      const log: number[] = [];
      frameLog = log;
      return () => {
        if (frameLog === log) frameLog = null;
        return log;
      };
    },
    advance(seconds) {
      const start = performance.now() + advanced;
      const drawn0 = drawing.renders;
      let drawMs = 0;
      let frames = 0;
      for (let at = 0; at < seconds * 1000; at += MAX_DT * 1000) {
        const before = drawing.renders;
        frame.frame(start + at, MAX_DT);
        if (drawing.renders !== before) drawMs += drawing.renderMs;
        frames++;
      }
      advanced += seconds * 1000;
      return { frames, drawn: drawing.renders - drawn0, drawMs };
    },
  };
}
