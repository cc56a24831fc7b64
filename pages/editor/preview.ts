// The turnable live pet in the editor's side panel. It follows the pointer,
// plays when tapped, turns by drag, buttons or arrow keys, and plays try-outs
// for the other pages. Its rig is rebuilt only when the look's rebuild key changes.
import { PerspectiveCamera, Scene } from 'three';
import { clamp, damp, fillPlaceholders, isReducedMotion, normaliseConfig, reducedMotionQuery, pick, systemRandom, type PetConfig, type RandomSource } from '../shared';
import { createFrameScheduler, createRenderer, isSlowRenderer, type FrameScheduler, type Renderer } from '../render';
import { applyLights, buildRig, calmPose, ExpressionsPose, faceTexture, GESTURES, rebuildKey, rigConfigOf, type Pet } from '../pet3d';
import { attrs } from './controls';
import { count, shownName } from './formats';
import { setAccentTokens } from './theme';
import { nextFrameDelay, planTryOut, previewCamera, shouldRender, Turntable, type TryOut } from './previewLogic';

export const PREVIEW_SIZE = 254;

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
}

export interface PreviewOptions {
  doc: Document;
  /** The owner's working configuration (the same object the editor edits). */
  owner: () => PetConfig;
  random?: RandomSource;
}

const PLAYS: readonly [string, string][] = [
  ['wave', 'happy'],
  ['peek', 'curious'],
  ['giggle', 'joy'],
  ['hug', 'love'],
];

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
  const root = doc.documentElement;
  const given = doc.getElementById('preview') as HTMLCanvasElement;
  const sayEl = doc.getElementById('say');
  const frontBtn = doc.getElementById('front') as HTMLButtonElement | null;
  const motion = reducedMotionQuery(win.matchMedia?.bind(win));
  const systemMotion = () => motion ?? { matches: false };

  let cfg: PetConfig = o.owner();
  const reduced = () => isReducedMotion(cfg, systemMotion);
  const renderer = await createRenderer(given, cfg.lite);
  const canvas = renderer.canvas;
  renderer.setClearColor(0x000000, 0);
  renderer.setSize(PREVIEW_SIZE, PREVIEW_SIZE, false);
  const scene = new Scene();
  applyLights(scene);
  const camera = new PerspectiveCamera(25, 1, 0.1, 50);
  const place = () => {
    const c = previewCamera(cfg.look.head, cfg.look.ears);
    camera.position.set(0, c.y, c.z);
    camera.lookAt(0, c.lookY, 0);
    camera.updateMatrixWorld();
  };
  place();

  const xp = new ExpressionsPose({ random });
  const tt = new Turntable();
  let pet: Pet = buildRig(rigConfigOf(cfg, reduced()), { simplified: renderer.simplified === true });
  scene.add(pet.root);
  let key = rebuildKey(rigConfigOf(cfg, reduced()));
  let rebuilds = 0;

  // Preview state.
  let mood = 'neutral';
  let moodLeft = 0;
  let lx = 0;
  let ly = 0;
  let mx = 0;
  let my = 0;
  let movedAt = 0;
  let sayLeft = 0;
  let prop: string | null = null;
  let propLeft = 0;
  let sit = 0;
  let sitTo = 0;
  let lie = 0;
  let lieTo = 0;
  let jar = false;
  let idleBefore = false;
  let lastRender = -Infinity;
  let renders = 0;
  let frameMs = 0;
  const frameTimes: number[] = [];

  const setMarks = () => {
    if (reduced()) root.dataset['reduced'] = '';
    else delete root.dataset['reduced'];
  };
  setMarks();

  const propOff = () => {
    if (prop) pet.show(prop, false);
    prop = null;
    propLeft = 0;
  };

  const frame = (tMs: number, dtIn: number): number | void => {
    if (doc.visibilityState === 'hidden') return;
    const started = performance.now();
    const dt = Math.min(0.2, dtIn);
    const t = tMs / 1000;
    const R = reduced();
    let rec = xp.record(dt, pet, R);
    if (R) rec = calmPose(rec);
    const turning = tt.turning();
    if (R || tt.dragging || !turning) tt.angle = tt.target;
    else tt.angle = damp(tt.angle, tt.target, 12, dt);

    if (moodLeft > 0 && (moodLeft -= dt) <= 0) mood = 'neutral';
    if (sayLeft > 0 && (sayLeft -= dt) <= 0) sayEl?.classList.remove('on');
    if (propLeft > 0 && (propLeft -= dt) <= 0) {
      propOff();
      pet.hold(null);
      pet.face.show(null);
      sitTo = 0;
      lieTo = 0;
    }
    sit = damp(sit, sitTo, 6, dt);
    lie = damp(lie, lieTo, 5, dt);
    const still = performance.now() - movedAt;
    const away = Math.cos(tt.angle) <= 0.9999;
    const attn = tt.dragging || turning || away || still > 2600 ? 0 : rec.attn;
    rec.attn = attn;
    if (jar) {
      rec.armL = -0.32;
      rec.armR = -0.32;
      rec.fwdL = 1.2;
      rec.fwdR = 1.2;
    }
    xp.apply(pet, rec, { t, dt, mood, lookX: mx, lookY: my, reduced: R, facing: tt.angle, sit, lie });
    lx = xp.motion.lookX;
    ly = xp.motion.lookY;
    if (lie > 0.5) pet.face.set(mood, 0, lx, ly, t);
    const fxAlive = pet.tickFx(0, R);
    const idle =
      !tt.dragging && !tt.turning() && xp.clip.playing === null && !prop && moodLeft <= 0 && xp.motion.hopY <= 0 && !fxAlive &&
      xp.frame.eyeOpen >= 0.999 && Math.abs(xp.motion.squashVelocity) < 0.01 && still > 1500;
    const now = performance.now();
    const draw = shouldRender({
      idleBefore,
      idleNow: idle,
      calm: R || cfg.lite,
      faceRedrew: true,
      offset: Math.abs(lx) + Math.abs(ly) + sit + lie,
      sinceRenderMs: now - lastRender,
    });
    idleBefore = idle;
    if (draw) {
      renderer.render(scene, camera);
      lastRender = now;
      renders++;
    }
    frameMs = performance.now() - started;
    if (draw) {
      frameTimes.push(frameMs);
      if (frameTimes.length > 240) frameTimes.shift();
    }
    if (idle && (R || cfg.lite)) return 1000;
    return nextFrameDelay(idle, cfg.lite, isSlowRenderer(renderer));
  };
  const scheduler = createFrameScheduler(frame);

  const updateFront = () => {
    if (!frontBtn) return;
    const front = tt.facingFront();
    frontBtn.disabled = front;
    frontBtn.textContent = front ? 'Drag to turn' : 'Face front';
  };

  const tryOut = (x: TryOut) => {
    const plan = planTryOut(x, (n) => (Object.hasOwn(GESTURES, n) ? GESTURES[n]!.dur : null));
    if (plan.clearSymbols) pet.clearFx();
    if (plan.clip) xp.play(plan.clip);
    propOff();
    pet.hold(x.gift ?? null);
    prop = plan.prop;
    propLeft = 3.5;
    sitTo = plan.sit;
    lieTo = plan.lie;
    if (prop) pet.show(prop, true);
    pet.face.show(null);
    if (plan.screen) pet.face.show(plan.screen);
    mood = plan.mood;
    moodLeft = plan.moodFor;
    if (plan.emote) pet.emit(plan.emote);
    if (plan.say !== null && sayEl) {
      sayEl.textContent = fillPlaceholders(plan.say, o.owner());
      sayEl.classList.add('on');
      sayLeft = plan.sayFor;
    }
    scheduler.wake();
  };

  const play = () => {
    if (jar) {
      pet.emit('heart');
      scheduler.wake();
      return;
    }
    const [d, m] = pick(PLAYS, random);
    tryOut({ do: d, mood: m });
  };

  // Turning: buttons, keys and drags.
  const turnBy = (dir: -1 | 1) => {
    tt.turn(dir);
    updateFront();
    scheduler.wake();
  };
  doc.getElementById('turn-left')?.addEventListener('click', () => turnBy(-1));
  doc.getElementById('turn-right')?.addEventListener('click', () => turnBy(1));
  frontBtn?.addEventListener('click', () => {
    tt.front();
    updateFront();
    scheduler.wake();
  });
  canvas.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowLeft') turnBy(-1);
    else if (e.key === 'ArrowRight') turnBy(1);
    else if (e.key === 'Home') {
      tt.front();
      updateFront();
      scheduler.wake();
    } else if (e.key === 'Enter' || e.key === ' ') play();
    else return;
    e.preventDefault();
    e.stopPropagation();
  });
  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    canvas.setPointerCapture?.(e.pointerId);
    tt.press(e.clientX, e.clientY);
  });
  canvas.addEventListener('pointermove', (e) => {
    tt.move(e.clientX, e.clientY, canvas.getBoundingClientRect().width);
    if (tt.dragging) {
      updateFront();
      scheduler.wake();
    }
  });
  const release = () => {
    if (tt.release()) play();
    updateFront();
    scheduler.wake();
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', () => {
    tt.release();
  });
  win.addEventListener('pointermove', (e) => {
    const r = canvas.getBoundingClientRect();
    mx = clamp((e.clientX - (r.left + r.width / 2)) / 360, -1, 1);
    my = clamp((e.clientY - (r.top + r.height / 2)) / 360, -1, 1);
    movedAt = performance.now();
    scheduler.wake();
  });
  doc.addEventListener('visibilitychange', () => {
    scheduler.pause();
    if (doc.visibilityState !== 'hidden') scheduler.wake();
  });
  motion?.addEventListener?.('change', () => {
    previewLook(cfg, true);
    scheduler.wake();
  });

  function previewLook(c: PetConfig, force = false): void {
    const ownerCfg = o.owner();
    let next = c;
    if (c !== ownerCfg) {
      next = normaliseConfig(c);
      next.lite = ownerCfg.lite;
      next.reduceMotion = ownerCfg.reduceMotion;
    }
    cfg = next;
    const name = doc.getElementById('petname');
    if (name) name.textContent = shownName(next.name);
    const k = rebuildKey(rigConfigOf(next, reduced()));
    if (k === key && !force) return;
    key = k;
    renderer.setQuality(next.lite);
    const held = jar;
    scene.remove(pet.root);
    pet.dispose();
    pet = buildRig(rigConfigOf(next, reduced()), { simplified: renderer.simplified === true });
    scene.add(pet.root);
    if (held) pet.showJar({});
    rebuilds++;
    place();
    setMarks();
    setAccentTokens(root, next.colors.accent);
    prop = null;
    propLeft = 0;
    sitTo = 0;
    lieTo = 0;
    xp.motion.squashVelocity = 2;
    scheduler.wake();
  }

  scheduler.wake();
  updateFront();

  return {
    previewLook,
    tryOut,
    previewJar(counts, total, label) {
      jar = true;
      pet.showJar(counts);
      pet.face.show('jar', { count: total, label: `${count(total)} ${label}`.trim() });
      scheduler.wake();
    },
    putJarAway() {
      if (!jar) return;
      jar = false;
      pet.show('jar', false);
      pet.face.show(null);
      scheduler.wake();
    },
    get holdsJar() {
      return jar;
    },
    faceStamp: (m: string) => faceStamp(doc, o.owner(), m),
    renderer,
    scheduler,
    get renders() {
      return renders;
    },
    get frameMs() {
      return frameMs;
    },
    frameTimes,
    get rebuilds() {
      return rebuilds;
    },
    turntable: tt,
    shown: () => cfg,
  };
}
