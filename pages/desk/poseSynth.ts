import { clamp, damp, lerp, springStep } from '../shared';
import { blink, calmPose, expressionsMoodPose, NEUTRAL_POSE, type MoodPose } from '../pet3d';
import type { Behaviour } from './behaviourTypes';
import { hop, pulse, setMood } from './petState';
import { advanceQuirk } from './quirks';
import { stepWalk } from './walk';

export { createPoseFrame, type PoseFrame } from './poseFrame';

const HAPPY_WAG = new Set(['happy', 'joy', 'love', 'excited']);
const NO_OFFSETS: MoodPose = Object.freeze({ pitch: 0, ears: 0, tailLift: 0, curl: 0 });

// What one frame's stages hand each other. The work is split into small
// functions sharing this one object so the optimiser can inline the maths
// helpers in each; one large function would box every number it passes on.
const X = {
  b: null as unknown as Behaviour,
  dt: 0.016,
  time: 0.5,
  nowMs: 0.5,
  reduced: false,
  asleep: false,
  cuddly: 0.5,
  sulk: false,
  walking: false,
  sitT: 0.5,
  lieT: 0.5,
  turnT: 0.5,
  lx0: 0.5,
  ly0: 0.5,
  q: 0.5,
  g: 0.5,
  stepL: 0.5,
  stepR: 0.5,
  faceMood: 'neutral',
  mo: NO_OFFSETS,
  calmLetter: false,
  dancing: false,
};

const MAIL = Object.freeze({ name: 'mail', arg: undefined });

function offerIsWhisper(b: Behaviour): boolean {
  return b.S.offer !== null && b.ctx.sealedWhisper();
}

/**
 * The last stage of the pet step: ticks the scheduler, plays quirks and
 * walks, eases every pose value, runs the springs, decides the gaze and
 * fills the frame. Returns whether anything still moves.
 */
export function synthesisePose(b: Behaviour, dt: number, time: number): boolean {
  const cfg = b.cfg();
  X.b = b;
  X.dt = dt;
  X.time = time;
  X.nowMs = b.clock.now();
  X.reduced = b.reduced();
  X.asleep = b.S.act === 'sleep';
  X.cuddly = cfg.personality.cuddly;
  X.sulk = cfg.personality.sulk;
  X.dancing = false;
  // A sealed letter waits without blinking or bobbing where motion is kept low.
  X.calmLetter = (cfg.lite || X.reduced) && offerIsWhisper(b);
  Object.assign(b.pose.rec, NEUTRAL_POSE);
  actStage();
  bodyStage();
  gazeStage();
  headStage();
  springStage();
  armStage();
  outStage();
  const f = b.pose;
  f.faceAnimates = false;
  f.fxAlive = false;
  b.applyPose?.(f, dt);
  const moving = movingStage();
  X.b = null as unknown as Behaviour;
  return moving;
}

/** Picture time, the scheduler, quirk or walk, the cuddle and reduced motion. */
function actStage(): void {
  const S = X.b.S;
  const P = X.b.P;
  const b = X.b;
  const f = b.pose;
  const rec = f.rec;
  const now = S.now;
  const dt = X.dt;
  const time = X.time;
  const reduced = X.reduced;
  const asleep = X.asleep;
  const held = P.held;
  // 1. Face-screen picture time; a letter on offer blinks an envelope.
  if (S.showT > 0) {
    S.showT -= dt;
    if (S.showT <= 0) {
      S.showT = 0;
      b.picture = null;
    }
  }
  if (S.showT <= 0 && S.offer !== null && S.offer.kind === 'note' && S.quirk === null) {
    if (X.calmLetter || Math.sin(1.5 * time) > 0.35) {
      if (b.picture?.name !== 'mail') b.picture = MAIL;
    } else if (b.picture?.name === 'mail') b.picture = null;
  }

  // 2. The life scheduler.
  const allowed =
    !b.ui.passage && S.act === 'idle' && S.offer === null && S.doze <= 0 && !held && !b.ui.menuOpen && !b.ui.stripOpen && S.away === null;
  b.life.tick(dt, allowed, asleep);
  if (b.ctx.stay()) {
    S.walk = 0;
    S.beyond = 0;
  }

  // 3. Quirk, walk, or an offer's little hops.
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
      X.dancing = true;
    } else if (S.offer !== null && !X.calmLetter && Math.sin(1.3 * time) > 0.995) {
      hop(S, 2.4);
    }
  }

  // 4. Cuddle.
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

  // 5. Reduced motion flattens the clip pose.
  if (reduced) calmPose(rec);

}

/** Sit, lie, turn and the other body goals. */
function bodyStage(): void {
  const S = X.b.S;
  const b = X.b;
  const f = b.pose;
  const now = S.now;
  const want = S.want;
  const dt = X.dt;
  const asleep = X.asleep;
  // 6. Body targets.
  const walking = (X.walking = S.act === 'idle' && S.walk !== 0);
  const pocketSit = b.ui.small && !b.life.busy && S.act === 'idle' && S.offer === null && !b.ui.passage;
  const sitT = (X.sitT = asleep ? 0 : pocketSit ? 1 : want.sit);
  X.lieT = asleep ? 1 : 0;
  const lieT = X.lieT;
  const turnT = (X.turnT = asleep ? S.napSide * 0.62 : walking ? 0 : want.turn);
  now.sit = damp(now.sit, sitT, 7, dt);
  now.lie = damp(now.lie, lieT, 5, dt);
  now.turn = damp(now.turn, turnT, 5, dt);
  now.duck = damp(now.duck, want.duck, 6, dt);
  now.hold = damp(now.hold, want.hold, 8, dt);
  now.type = damp(now.type, want.type, 8, dt);
  now.up = damp(now.up, want.up, 8, dt);
  now.ears = damp(now.ears, want.ears, 6, dt);
  f.cushion = asleep || S.cushion;

}

/** Attention to the cursor and where the eyes look. */
function gazeStage(): void {
  const S = X.b.S;
  const P = X.b.P;
  const b = X.b;
  const f = b.pose;
  const rec = f.rec;
  const now = S.now;
  const dt = X.dt;
  const asleep = X.asleep;
  const held = P.held;
  // 7. Attention spells.
  const smp = b.sample;
  S.careT -= dt;
  if (S.careT <= 0) {
    if (S.caring) {
      S.caring = false;
      S.careT = (3 + b.random() * 9) * (1.3 - 0.6 * X.cuddly);
    } else if (smp.moved && smp.dist <= 460 && b.random() < 0.7) {
      S.caring = true;
      S.careT = (2.5 + b.random() * 5.5) * (0.7 + 0.6 * X.cuddly);
    } else {
      S.careT = 0.4 + b.random() * 1.1;
    }
  }
  const attending = P.over || smp.dist <= 120 || held || S.offer !== null;
  S.care = damp(S.care, attending || S.caring ? 1 : 0, attending ? 9 : 3.5, dt);

  // 8. Idle gaze.
  S.gazeIn -= dt;
  if (S.gazeIn <= 0) {
    S.gazeIn = 1.5 + b.random() * 3.5;
    S.gx = -0.6 + b.random() * 1.2;
    S.gy = -0.2 + b.random() * 0.5;
  }

  // 9. Gaze.
  const attn = rec.attn;
  const turnedAway = Math.abs(now.turn) > 1.2;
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
    tx = lerp(S.gx * attn, clamp(smp.cx / 320, -1, 1), u);
    ty = lerp(S.gy * attn, clamp(smp.cy / 320, -1, 1), u);
  }
  X.lx0 = S.lx;
  X.ly0 = S.ly;
  const gazeRate = hasTarget || u > 0.5 ? 13 : 5;
  S.lx = damp(S.lx, tx, gazeRate, dt);
  S.ly = damp(S.ly, ty, gazeRate, dt);
  S.headX = damp(S.headX, S.lx, 7, dt);
  S.headY = damp(S.headY, S.ly, 7, dt);
  if (S.flinch > 0) S.flinch = Math.max(0, S.flinch - dt);

}

/** Face mood, head, antenna and eyes. */
function headStage(): void {
  const S = X.b.S;
  const P = X.b.P;
  const b = X.b;
  const f = b.pose;
  const rec = f.rec;
  const now = S.now;
  const dt = X.dt;
  const time = X.time;
  const reduced = X.reduced;
  const asleep = X.asleep;
  const held = P.held;
  const smp = b.sample;
  // 10. Face mood.
  const nowMs = X.nowMs;
  let faceMood = S.mood;
  if (S.flinch > 0 && S.act === 'idle' && S.offer === null) faceMood = 'surprised';
  else if (S.mood === 'neutral' && S.lean > 0.45) faceMood = 'content';
  else if (S.mood === 'neutral' && !asleep && S.offer === null && !b.life.busy && X.sulk && S.crossUntil > nowMs)
    faceMood = 'cross';
  else if (rec.mood && S.mood === 'neutral') faceMood = rec.mood;
  X.faceMood = faceMood;
  const mo = (X.mo = expressionsMoodPose(faceMood));
  now.moodPitch = damp(now.moodPitch, mo.pitch, 8, dt);
  now.tailCurl = damp(now.tailCurl, mo.curl, 6, dt);
  now.tailLift = damp(now.tailLift, mo.tailLift, 6, dt);

  // 11. Head.
  const q = (X.q = 0.5 * S.headX + rec.yaw - now.lie * S.napSide * 0.34);
  const lean = clamp(smp.cx / 85, -1, 1) * S.lean;
  f.headX = 0.26 * S.headY + rec.pitch + now.moodPitch - (held ? 0.25 : 0) - 0.08 * S.lean;
  f.headY = q;
  f.headZ =
    rec.roll - 0.2 * lean + (X.faceMood === 'dizzy' && !reduced ? 0.12 * Math.sin(7 * time) : 0) + now.lie * S.napSide * 0.16;

  // 12. Antenna.
  const kick = 14 * (S.prevYaw - X.q) - 2 * S.hopV * dt;
  const a = springStep(S.ant, S.antV + kick, dt, 140, 9);
  S.ant = clamp(a[0], -0.9, 0.9);
  S.antV = a[1];
  S.prevYaw = X.q;
  f.antennaZ = reduced ? 0 : S.ant;

  // 13. Eyes and face.
  // Closed eyes do not blink: a sleeping pet must be able to rest completely.
  let open = asleep ? 1 : blink(S, dt, b.random);
  if (asleep) S.blinkP = -1;
  if (S.flinch > 0.16) open = Math.min(open, (0.27 - S.flinch) * 9);
  f.faceMood = faceMood;
  f.eyeOpen = open;
  f.gazeX = S.lx;
  f.gazeY = S.ly;
  const picture = b.picture?.name ?? null;
  const frozen =
    (picture === 'mail' && X.calmLetter) || (reduced && (picture === 'stars' || (faceMood === 'dizzy' && picture === null)));
  f.faceTime = frozen ? 0 : time;
  f.picture = picture;
  f.pictureArg = b.picture?.arg;

}

/** Squash, hop, body scale, height and turn. */
function springStage(): void {
  const S = X.b.S;
  const P = X.b.P;
  const b = X.b;
  const f = b.pose;
  const rec = f.rec;
  const now = S.now;
  const dt = X.dt;
  const time = X.time;
  const reduced = X.reduced;
  const asleep = X.asleep;
  const held = P.held;
  const falling = P.falling;
  // 14. Squash and hop.
  const q2 = springStep(S.sq - 1, S.sqV, dt, 200, 11);
  S.sq = clamp(1 + q2[0], 0.6, 1.4);
  S.sqV = q2[1];
  if (S.hopY > 0 || S.hopV > 0) {
    S.hopV -= 14 * dt;
    S.hopY += S.hopV * dt;
    if (S.hopY <= 0) {
      S.hopY = 0;
      S.hopV = 0;
      S.sqV = -2;
    }
  }

  // 15. Body scale, keeping the volume.
  const T = reduced ? 1 + 0.2 * (S.sq - 1) : S.sq + rec.squish;
  const breath = reduced ? 0 : asleep ? 0.03 * Math.sin(1.2 * time) : 0.015 * Math.sin(2.2 * time);
  f.scaleXZ = 1 / Math.sqrt(T);
  f.scaleY = T + breath;

  // 16. Body height and turn.
  const running = S.pace > 150;
  const bob = S.hopY + (X.walking ? Math.abs(Math.sin(S.walkPh)) * (running ? 0.11 : 0.05) : 0);
  f.rigY = (rec.bounce + bob) * (reduced ? 0.17 : 1);
  S.facing = damp(S.facing, X.walking ? Math.sign(S.walk) * (running ? 1.05 : 0.75) : 0, 6, dt);
  S.swing = damp(S.swing, held || falling ? clamp(-P.vx / 1800, -0.6, 0.6) : 0, 5, dt);
  f.rigYaw = S.facing + now.turn + rec.spin;
  f.rigRoll = rec.sway + (reduced ? 0 : S.swing + (X.walking ? Math.sin(S.walkPh) * 0.07 : 0));
  f.rootY = 0;
  f.shadow = !held && !falling;

}

/** Arms, legs and ear flicks. */
function armStage(): void {
  const S = X.b.S;
  const P = X.b.P;
  const b = X.b;
  const f = b.pose;
  const rec = f.rec;
  const now = S.now;
  const dt = X.dt;
  const time = X.time;
  const reduced = X.reduced;
  const asleep = X.asleep;
  const held = P.held;
  const falling = P.falling;
  // 17. Arms.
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
  } else if (X.walking) {
    fwdL = 0.55 * Math.sin(S.walkPh);
    fwdR = -fwdL;
    stepL = -0.6 * Math.sin(S.walkPh);
    stepR = -stepL;
  } else if (S.offer !== null && S.quirk === null) {
    armR = 1.7 + (X.calmLetter ? 0 : 0.12 * Math.sin(3 * time));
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
  X.stepL = stepL;
  X.stepR = stepR;
  S.aL = damp(S.aL, armL, 14, dt);
  S.aR = damp(S.aR, armR, 14, dt);
  S.fL = damp(S.fL, fwdL, 14, dt);
  S.fR = damp(S.fR, fwdR, 14, dt);

  // 18. Ear flicks.
  S.earIn -= dt;
  if (S.earIn <= 0) {
    S.earIn = 4 + b.random() * 7;
    S.ear = 1;
    S.earSide = b.random() < 0.5 ? -1 : 1;
  }
  if (S.ear > 0) S.ear = Math.max(0, S.ear - 2.8 * dt);

}

/** The pose record and the lights. */
function outStage(): void {
  const S = X.b.S;
  const b = X.b;
  const f = b.pose;
  const rec = f.rec;
  const now = S.now;
  const time = X.time;
  const reduced = X.reduced;
  const asleep = X.asleep;
  // 19. Pose out.
  const clipFlick = rec.flick;
  rec.armL = S.aL;
  rec.armR = S.aR;
  rec.fwdL = S.fL;
  rec.fwdR = S.fR;
  rec.stepL = X.stepL;
  rec.stepR = X.stepR;
  rec.sit = now.sit;
  rec.lie = now.lie;
  rec.wag =
    asleep || reduced ? 0 : HAPPY_WAG.has(X.faceMood) ? Math.sin(time * 7) * 0.32 : Math.sin(time * 2.2) * 0.12;
  rec.curl = now.lie * S.napSide + (1 - now.lie) * now.tailCurl;
  rec.tailLift = now.tailLift + rec.tailLift + 0.24 * S.lean;
  rec.ears = X.mo.ears + rec.ears + 0.5 * now.ears - (reduced ? 0 : 0.03 * S.hopV);
  rec.flick = reduced || asleep ? 0 : clipFlick + 0.36 * Math.sin(Math.PI * S.ear) * (S.earSide || 0);

  // 20. Lights.
  const g = (X.g = b.ctx.mode() !== '' ? 0 : S.beat ? 1 : S.beatFade / 4);
  const duet = g > 0 && S.beat && S.beating && !b.ui.small && !S.tucked;
  if (duet && !f.duet) {
    // Both hearts beat together: the duet begins.
    pulse(S, 3);
    setMood(S, 'love', 99);
    if (!reduced) {
      b.ctx.emit('spark', { x: -0.78, y: 2.8 });
      b.ctx.emit('spark', { x: 0.78, y: 2.8 });
    }
  }
  f.duet = duet;
  S.duet = duet;
  f.lightBeat = S.music && X.dancing ? S.beatMusic : 0;
  f.lightPulse = Math.max(g, S.pulse, S.beating ? 1 : 0.75 * now.cuddle);
  f.lightDim = Math.max(S.dim, S.windDown ? 0.5 : 0);
  f.furious = X.faceMood === 'furious';
}

/** Whether anything still moves. */
function movingStage(): boolean {
  const S = X.b.S;
  const b = X.b;
  const f = b.pose;
  const now = S.now;
  const want = S.want;
  const reduced = X.reduced;
  const asleep = X.asleep;
  // 23. Moving.
  const gazeMoved = Math.abs(S.lx - X.lx0) + Math.abs(S.ly - X.ly0) > 0.002;
  const bodyOff =
    Math.abs(now.sit - X.sitT) +
    Math.abs(now.turn - X.turnT) +
    Math.abs(now.duck - want.duck) +
    Math.abs(now.hold - want.hold) +
    Math.abs(now.type - want.type);
  return (
    b.ui.passage ||
    (S.act !== 'idle' && !(asleep && reduced)) ||
    S.quirk !== null ||
    X.walking ||
    X.dancing ||
    f.fxAlive ||
    f.faceAnimates ||
    S.hopY > 0 ||
    Math.abs(S.sqV) > 0.2 ||
    now.cuddle > 0.01 ||
    X.g > 0 ||
    gazeMoved ||
    Math.abs(now.lie - X.lieT) > 0.01 ||
    bodyOff > 0.01 ||
    Math.abs(S.ant) > 0.01 ||
    S.blinkP >= 0
  );
}
