// The turnable live pet in the editor's side panel. It follows the pointer,
// plays when tapped, turns by drag, buttons or arrow keys, and plays try-outs
// for the other pages. Its rig is rebuilt only when the look's rebuild key changes.
import { systemRandom, type PetConfig, type RandomSource } from '../../shared';
import type { FrameScheduler, Renderer } from '../../render';
import { faceTexture } from '../../pet3d';
import { attrs } from '../controls';
import { createActor } from './actor';
import { installFrames } from './frames';
import { installGaze } from './gaze';
import { Turntable, type TryOut } from './logic';
import { installLook } from './look';
import { installStage } from './stage';
import { installTurning } from './turning';

export { PREVIEW_SIZE } from './stage';

export interface Preview {
  previewLook(c: PetConfig): void;
  tryOut(t: TryOut): void;
  previewJar(counts: Record<string, number>, total: number, label: string): void;
  /** Puts the jar away (leaving Memories). */
  putJarAway(): void;
  readonly holdsJar: boolean;
  faceStamp(mood: string): HTMLCanvasElement;
  readonly renderer: Renderer;
  readonly scheduler: FrameScheduler;
  /** Frames drawn and the last frame's work (ms), for tests and benchmarks. */
  readonly renders: number;
  readonly frameMs: number;
  /** Work of the latest drawn frames (ms), newest last, at most 240. */
  readonly frameTimes: readonly number[];
  readonly rebuilds: number;
  readonly turntable: Turntable;
  /** The configuration shown now. */
  shown(): PetConfig;
  /** Ends the preview's listeners and frames and frees its rig and renderer. */
  dispose(): void;
}

export interface PreviewOptions {
  doc: Document;
  /** The owner's working configuration (the same object the editor edits). */
  owner: () => PetConfig;
  random?: RandomSource;
}

/** A still picture of the face in a mood, with the owner's colours and look. */
export function faceStamp(doc: Document, own: PetConfig, mood: string): HTMLCanvasElement {
  const face = faceTexture(own.colors, own.look, true);
  face.set(mood, 1, 0, 0, 0.6);
  const c = doc.createElement('canvas');
  c.width = 144;
  c.height = 90;
  c.className = 'visor';
  attrs(c, { 'aria-hidden': 'true' });
  const src = face.tex.image as CanvasImageSource | undefined;
  if (src) c.getContext('2d')?.drawImage(src, 0, 0, 144, 90);
  face.dispose();
  return c;
}

export async function createPreview(o: PreviewOptions): Promise<Preview> {
  const doc = o.doc;
  const win = doc.defaultView ?? window;
  const random = o.random ?? systemRandom;
  const life = new AbortController();
  const signal = life.signal;
  const stage = await installStage(doc.getElementById('preview') as HTMLCanvasElement, o.owner());
  const wake = () => frames.scheduler.wake();
  const rebuilt = () => {
    actor.rebuilt();
    wake();
  };
  const look = installLook({ doc, win, stage, owner: o.owner, rebuilt, signal });
  const actor = createActor({ pet: () => look.rig.pet, owner: o.owner, sayEl: doc.getElementById('say'), random, wake });
  const tt = new Turntable();
  const turning = installTurning({ doc, canvas: stage.canvas, turntable: tt, play: () => actor.play(), wake, signal });
  const gaze = installGaze({ win, canvas: stage.canvas, wake, signal });

  // One frame: the turntable, then the pet, which minds the viewer only while
  // it faces them, nothing turns and the pointer moved lately.
  const step = (dt: number, t: number) => {
    const reduced = look.reduced();
    const wasTurning = turning.step(dt, reduced);
    const still = gaze.stillFor();
    const away = Math.cos(tt.angle) <= 0.9999;
    const attentive = !(tt.dragging || wasTurning || away || still > 2600);
    const pet = actor.step(dt, t, { reduced, attentive, facing: tt.angle, lookX: gaze.x, lookY: gaze.y });
    const idle = !tt.dragging && !tt.turning() && pet.settled && still > 1500;
    return { idle, reduced, offset: pet.offset };
  };
  const { renderer, scene, camera } = stage;
  const frames = installFrames({ doc, renderer, scene, camera, lite: () => look.cfg.lite, step, signal });
  wake();

  return {
    previewLook: (c) => look.show(c),
    tryOut: actor.tryOut,
    previewJar: actor.showJar,
    putJarAway: actor.putJarAway,
    get holdsJar() {
      return actor.holdsJar;
    },
    faceStamp: (m: string) => faceStamp(doc, o.owner(), m),
    renderer,
    scheduler: frames.scheduler,
    get renders() {
      return frames.renders;
    },
    get frameMs() {
      return frames.frameMs;
    },
    frameTimes: frames.frameTimes,
    get rebuilds() {
      return look.rig.rebuilds;
    },
    turntable: tt,
    shown: () => look.cfg,
    dispose() {
      life.abort();
      look.rig.dispose();
      stage.dispose();
    },
  };
}
