// The pet window's pose: what the behaviour makes of this frame, handed to the
// shared pose rules. DOM-free, so a simulated day runs in Node.
import { clamp, damp, lerp } from '../../shared';
import { calmPose, clipMood, NEUTRAL_POSE, newPoseInput, posePet } from '../../pet3d';
import type { Behaviour, PassagePose } from '../behaviour/types';
import { hop, pulse, setMood } from './state';
import { advanceQuirk } from './quirks';
import { stepWalk } from './walk';
import { costumeFire, costumeStage } from '../behaviour/costume';
import { wardrobeStage } from './wardrobe';

export { createPoseFrame, type PoseFrame } from '../../pet3d';

// What one frame's stages hand each other. The work is split into small
// functions sharing this one object so the optimiser can inline the maths
// helpers in each; one large function would box every number it passes on.
const step = {
  b: null as unknown as Behaviour,
  dt: 0.016,
  time: 0.5,
  nowMs: 0.5,
  reduced: false,
  asleep: false,
  cuddly: 0.5,
  sulk: false,
  walking: false,
  sitTarget: 0.5,
  lieTarget: 0.5,
  turnTarget: 0.5,
  lookXBefore: 0.5,
  lookYBefore: 0.5,
  glow: 0.5,
  calmLetter: false,
  dancing: false,
};

// The pose rules' inputs, rewritten every frame.
const input = newPoseInput();

const MAIL = Object.freeze({ name: 'mail', arg: undefined });

function offerIsWhisper(b: Behaviour): boolean {
  return b.state.offer !== null && b.ctx.sealedWhisper();
}

/**
 * The last stage of the pet step: ticks the scheduler, plays quirks and
 * walks, eases the body goals, decides where the pet looks and what its
 * face shows, runs the shared pose rules and fills the frame. Returns whether
 * anything still moves.
 */
export function synthesisePose(b: Behaviour, dt: number, time: number): boolean {
  const cfg = b.cfg();
  step.b = b;
  step.dt = dt;
  step.time = time;
  step.nowMs = b.clock.now();
  step.reduced = b.reduced();
  step.asleep = b.state.act === 'sleep';
  step.cuddly = cfg.personality.cuddly;
  step.sulk = cfg.personality.sulk;
  step.dancing = false;
  // A sealed letter waits without blinking or bobbing where motion is kept low.
  step.calmLetter = (cfg.lite || step.reduced) && offerIsWhisper(b);
  Object.assign(b.pose.rec, NEUTRAL_POSE);
  actStage();
  bodyStage();
  gazeStage();
  faceStage();
  limbStage();
  const passage = b.passage?.() ?? null;
  if (passage) passageStage(passage);
  hugStage();
  posePet(b.state, b.pose.rec, input, b.pose, b.random);
  if (passage) {
    // It sinks into the ring and rises from it; the ring hides the shadow.
    b.pose.rootY += passage.hop - 4.4 * passage.drop;
    if (passage.ring > 0.1) b.pose.shadow = false;
  }
  lightStage();
  const f = b.pose;
  f.faceAnimates = false;
  f.fxAlive = false;
  b.applyPose?.(f, dt);
  // The visitor moves after the pet, beside the pose it was given.
  const guest = b.visit !== null && b.visit(dt, time);
  const moving = movingStage() || guest;
  step.b = null as unknown as Behaviour;
  return moving;
}

/** Picture time, the scheduler, quirk or walk, the cuddle and reduced motion. */
function actStage(): void {
  const b = step.b;
  const S = b.state;
  const P = b.placement;
  const rec = b.pose.rec;
  const now = S.now;
  const dt = step.dt;
  const time = step.time;
  const held = P.held;
  costumeStage(b, dt);
  wardrobeStage(b, dt);
  // The face-screen picture's time; a letter on offer blinks an envelope.
  if (S.showT > 0) {
    S.showT -= dt;
    if (S.showT <= 0) {
      S.showT = 0;
      b.picture = null;
    }
  }
  if (S.showT <= 0 && S.offer !== null && S.offer.kind === 'note' && S.quirk === null) {
    if (step.calmLetter || Math.sin(1.5 * time) > 0.35) {
      if (b.picture?.name !== 'mail') b.picture = MAIL;
    } else if (b.picture?.name === 'mail') b.picture = null;
  }

  const allowed =
    !b.ui.passage && S.act === 'idle' && S.offer === null && S.doze <= 0 && !held && !b.ui.menuOpen && !b.ui.stripOpen && S.away === null;
  b.life.tick(dt, allowed, step.asleep);
  if (b.ctx.stay()) {
    S.walk = 0;
    S.beyond = 0;
  }

  // Quirk, walk, dance, or an offer's little hops.
  if (S.act === 'idle') {
    if (S.quirk !== null) {
      advanceQuirk(S, b.clips, dt, rec, (sym) => b.ctx.emit(sym));
      if (S.quirk === 'bat' && b.ballX !== null && b.ballX < 0) {
        // The ball is on the left: bat it with the left paw.
        rec.armL = rec.armR;
        rec.fwdL = rec.fwdR;
        rec.armR = 0;
        rec.fwdR = 0;
        rec.sway = -rec.sway;
      }
    } else if (S.walk !== 0 && !held) {
      stepWalk(S, P, dt);
    } else if (b.dance !== null && b.dance(rec, dt, time)) {
      step.dancing = true;
    } else if (S.offer !== null && !step.calmLetter && Math.sin(1.3 * time) > 0.995) {
      hop(S, 2.4);
    }
  }

  now.cuddle = damp(now.cuddle, S.cuddle ? 1 : 0, S.cuddle ? 8 : 6, dt);
  if (now.cuddle > 0.01) {
    const c = now.cuddle;
    const w = Math.sin(2.8 * time) * c;
    rec.clasp = Math.max(rec.clasp, c);
    rec.roll += 0.17 * w;
    rec.sway -= 0.055 * w;
    rec.ears += 0.31 * c;
    rec.pitch += 0.12 * c;
    rec.attn *= 1 - c;
    rec.tailLift += 0.36 * c;
  }

  // Reduced motion flattens the clip pose.
  if (step.reduced) calmPose(rec);
}

/** Sit, lie, turn and the other body goals. */
function bodyStage(): void {
  const b = step.b;
  const S = b.state;
  const now = S.now;
  const want = S.want;
  const dt = step.dt;
  const asleep = step.asleep;
  const walking = (step.walking = S.act === 'idle' && S.walk !== 0);
  const pocketSit = b.ui.small && !b.life.busy && S.act === 'idle' && S.offer === null && !b.ui.passage;
  const sitTarget = (step.sitTarget = asleep ? 0 : pocketSit ? 1 : want.sit);
  const lieTarget = (step.lieTarget = asleep ? 1 : 0);
  const turnTarget = (step.turnTarget = asleep ? S.napSide * 0.62 : walking ? 0 : want.turn);
  now.sit = damp(now.sit, sitTarget, 7, dt);
  now.lie = damp(now.lie, lieTarget, 5, dt);
  now.turn = damp(now.turn, turnTarget, 5, dt);
  now.duck = damp(now.duck, want.duck, 6, dt);
  now.hold = damp(now.hold, want.hold, 8, dt);
  now.type = damp(now.type, want.type, 8, dt);
  now.up = damp(now.up, want.up, 8, dt);
  now.ears = damp(now.ears, want.ears, 6, dt);
  b.pose.cushion = asleep || S.cushion;
}

/** Attention to the cursor and where the eyes should look. */
function gazeStage(): void {
  const b = step.b;
  const S = b.state;
  const P = b.placement;
  const rec = b.pose.rec;
  const dt = step.dt;
  const asleep = step.asleep;
  const held = P.held;
  // Attention comes in spells, longer for a cuddly pet.
  const smp = b.sample;
  S.careT -= dt;
  if (S.careT <= 0) {
    if (S.caring) {
      S.caring = false;
      S.careT = (3 + b.random() * 9) * (1.3 - 0.6 * step.cuddly);
    } else if (smp.moved && smp.dist <= 460 && b.random() < 0.7) {
      S.caring = true;
      S.careT = (2.5 + b.random() * 5.5) * (0.7 + 0.6 * step.cuddly);
    } else {
      S.careT = 0.4 + b.random() * 1.1;
    }
  }
  const attending = P.over || smp.dist <= 120 || held || S.offer !== null;
  S.care = damp(S.care, attending || S.caring ? 1 : 0, attending ? 9 : 3.5, dt);

  // Left alone, the eyes wander.
  S.idleLookIn -= dt;
  if (S.idleLookIn <= 0) {
    S.idleLookIn = 1.5 + b.random() * 3.5;
    S.idleLookX = -0.6 + b.random() * 1.2;
    S.idleLookY = -0.2 + b.random() * 0.5;
  }

  const attn = rec.attn;
  const turnedAway = Math.abs(S.now.turn) > 1.2;
  const u = asleep || turnedAway ? 0 : S.care * attn;
  let tx: number;
  let ty: number;
  let hasTarget = false;
  if (asleep) {
    tx = 0;
    ty = 0.45;
  } else if (S.pen) {
    tx = (S.pen.x - 0.5) * 1.6;
    ty = -0.98 + 0.55 * S.pen.y;
    hasTarget = true;
  } else if (S.look) {
    const t = S.look();
    tx = t.x;
    ty = t.y;
    hasTarget = true;
  } else {
    tx = lerp(S.idleLookX * attn, clamp(smp.cx / 320, -1, 1), u);
    ty = lerp(S.idleLookY * attn, clamp(smp.cy / 320, -1, 1), u);
  }
  step.lookXBefore = S.lookX;
  step.lookYBefore = S.lookY;
  input.lookAtX = tx;
  input.lookAtY = ty;
  input.gazeRate = hasTarget || u > 0.5 ? 13 : 5;
  if (S.flinch > 0) S.flinch = Math.max(0, S.flinch - dt);
}

/** The mood on the face and the picture on the screen. */
function faceStage(): void {
  const b = step.b;
  const S = b.state;
  const rec = b.pose.rec;
  let faceMood: string;
  if (S.flinch > 0 && S.act === 'idle' && S.offer === null) faceMood = 'surprised';
  else if (S.mood === 'neutral' && S.lean > 0.45) faceMood = 'content';
  else if (S.mood === 'neutral' && !step.asleep && S.offer === null && !b.life.busy && step.sulk && S.crossUntil > step.nowMs)
    faceMood = 'cross';
  else faceMood = clipMood(S.mood, rec);
  input.mood = faceMood;
  input.flinch = S.flinch;
  const picture = b.picture?.name ?? null;
  input.picture = picture;
  input.pictureArg = b.picture?.arg;
  input.faceFrozen = picture === 'mail' && step.calmLetter;
  input.fire = costumeFire(b);
}

/** Lean, body height and turn, arm targets, and the rest of the pose rules' inputs. */
function limbStage(): void {
  const b = step.b;
  const S = b.state;
  const P = b.placement;
  const rec = b.pose.rec;
  const now = S.now;
  const dt = step.dt;
  const time = step.time;
  const reduced = step.reduced;
  const asleep = step.asleep;
  const held = P.held;
  const falling = P.falling;
  const walking = step.walking;
  input.time = time;
  input.dt = dt;
  input.ambientHz = b.ambientHz;
  input.reduced = reduced;
  input.asleep = asleep;
  input.held = held;
  input.falling = falling;
  input.lean = S.lean;
  input.leanRoll = clamp(b.sample.cx / 85, -1, 1) * S.lean;
  input.sit = now.sit;
  input.lie = now.lie;
  input.napSide = S.napSide;
  input.ears = 0.5 * now.ears;

  const running = S.pace > 150;
  input.bob = walking ? Math.abs(Math.sin(S.walkPh)) * (running ? 0.11 : 0.05) : 0;
  S.facing = damp(S.facing, walking ? Math.sign(S.walk) * (running ? 1.05 : 0.75) : 0, 6, dt);
  S.swing = damp(S.swing, held || falling ? clamp(-P.vx / 1800, -0.6, 0.6) : 0, 5, dt);
  input.facing = S.facing + now.turn;
  input.swayExtra = S.swing + (walking ? Math.sin(S.walkPh) * 0.07 : 0);

  let armL = 0.3 + rec.armL;
  let armR = 0.3 + rec.armR;
  let fwdL = rec.fwdL;
  let fwdR = rec.fwdR;
  let stepL = 0;
  let stepR = -rec.stamp;
  if (held) {
    armL = armR = 1.85 + (reduced ? 0 : 0.2 * Math.sin(11 * time));
    stepL = reduced ? 0 : 0.45 * Math.sin(9 * time);
    stepR = -stepL;
  } else if (falling) {
    armL = armR = 2;
  } else if (asleep) {
    armL = armR = 0.1;
  } else if (S.pen) {
    if (S.pen.x < 0.5) {
      armL = 2.35 - 0.88 * S.pen.y;
      fwdL = 0.74;
    } else {
      armR = 2.35 - 0.88 * S.pen.y;
      fwdR = 0.74;
    }
  } else if (walking) {
    fwdL = 0.55 * Math.sin(S.walkPh);
    fwdR = -fwdL;
    stepL = -0.6 * Math.sin(S.walkPh);
    stepR = -stepL;
  } else if (S.offer !== null && S.quirk === null) {
    armR = 1.7 + (step.calmLetter ? 0 : 0.12 * Math.sin(3 * time));
  }
  if (now.hold > 0.01) {
    armL = lerp(armL, -0.32, now.hold);
    armR = lerp(armR, -0.32, now.hold);
    fwdL = lerp(fwdL, 1.2, now.hold);
    fwdR = lerp(fwdR, 1.2, now.hold);
  }
  if (now.up > 0.01) armR = lerp(armR, 1.25, now.up);
  if (now.type > 0.01) {
    const tap = 0.17 * Math.sin(17 * time);
    armL = lerp(armL, -0.15, now.type);
    armR = lerp(armR, -0.15, now.type);
    fwdL = lerp(fwdL, 0.95 + tap, now.type);
    fwdR = lerp(fwdR, 0.95 - tap, now.type);
  }
  input.armL = armL;
  input.armR = armR;
  input.fwdL = fwdL;
  input.fwdR = fwdR;
  input.stepL = stepL;
  input.stepR = stepR;
}

/** The corner portal's reach, turn and stretch, and a happy face on the way out of it. */
function passageStage(g: PassagePose): void {
  const b = step.b;
  const rec = b.pose.rec;
  input.armL += 0.8 * g.reach;
  input.armR += 1.13 * g.reach;
  rec.pitch += 0.18 * g.drop;
  rec.ears += 0.15 * g.reach;
  rec.squish += g.stretch;
  rec.spin += g.turn;
  rec.sway += g.dir * g.reach * 0.07;
  if (g.phase === 'arriving' && g.p > 0.3 && b.life.scene === '' && b.ctx.mode() === '') input.mood = 'happy';
}

/** A visitor hugging the host: their hands meet, and the host leans its head toward it. */
function hugStage(): void {
  const b = step.b;
  const hug = b.hug;
  const rec = b.pose.rec;
  rec.join = hug;
  if (hug !== null && b.life.scene === 'host') rec.roll -= hug.side * hug.press * (step.reduced ? 0.05 : 0.1);
}

/** The chest lights, and the duet when both hearts beat together. */
function lightStage(): void {
  const b = step.b;
  const S = b.state;
  const f = b.pose;
  const now = S.now;
  const glow = (step.glow = b.ctx.mode() !== '' ? 0 : S.beat ? 1 : S.beatFade / 4);
  const duet = glow > 0 && S.beat && S.beating && !b.ui.small && !S.tucked;
  if (duet && !f.duet) {
    // Both hearts beat together: the duet begins.
    pulse(S, 3);
    setMood(S, 'love', 99);
    if (!step.reduced) {
      b.ctx.emit('spark', { x: -0.78, y: 2.8 });
      b.ctx.emit('spark', { x: 0.78, y: 2.8 });
    }
  }
  f.duet = duet;
  S.duet = duet;
  f.lightBeat = S.music && step.dancing ? S.beatMusic : 0;
  f.lightPulse = Math.max(glow, S.pulse, S.beating ? 1 : 0.75 * now.cuddle);
  f.lightDim = Math.max(S.dim, S.windDown ? 0.5 : 0);
}

/** Whether anything still moves. */
function movingStage(): boolean {
  const b = step.b;
  const S = b.state;
  const f = b.pose;
  const now = S.now;
  const want = S.want;
  const gazeMoved = Math.abs(S.lookX - step.lookXBefore) + Math.abs(S.lookY - step.lookYBefore) > 0.002;
  const bodyOff =
    Math.abs(now.sit - step.sitTarget) +
    Math.abs(now.turn - step.turnTarget) +
    Math.abs(now.duck - want.duck) +
    Math.abs(now.hold - want.hold) +
    Math.abs(now.type - want.type);
  // What moves besides the slow motions of a pet at rest, which the frame
  // loop may draw on a coarser beat: the breathing, the tail's sway, the
  // heart's glow, a sleeper's floating "z"s, and the wandering eyes with the
  // head and antenna that follow them (and the face screen showing them). A
  // blink is quick: it counts as more.
  const asleep = step.asleep;
  const slow = gazeMoved || f.faceAnimates || Math.abs(S.antenna) > 0.01;
  b.restless =
    b.ui.passage ||
    (S.act !== 'idle' && !asleep) ||
    S.quirk !== null ||
    step.walking ||
    step.dancing ||
    (f.fxAlive && !asleep) ||
    S.hopY > 0 ||
    Math.abs(S.squashVelocity) > 0.2 ||
    now.cuddle > 0.01 ||
    step.glow > 0 ||
    Math.abs(now.lie - step.lieTarget) > 0.01 ||
    bodyOff > 0.01 ||
    S.blinkPhase >= 0;
  return b.restless || slow || (asleep && !step.reduced) || f.fxAlive;
}
