import { Euler, Object3D, Quaternion, Vector3 } from 'three';
import type { PoseJoin, PoseRecord } from './poseRecord';
import type { RigArm, RigBody } from './body';

/** What `pose` reads from a pose record; anything missing counts as neutral. */
export type RigPoseInput = Partial<PoseRecord>;

/**
 * What the posing needs to know about the extras the rig carries: the
 * current scale of a shown prop (0 while hidden or not built), the held
 * emoji's scale, the cup to raise for a sip and the costume to follow the body.
 */
export interface PoseExtras {
  propScale(name: string): number;
  emojiScale(): number;
  sip(on: boolean): void;
  costume(p: RigPoseInput): void;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const num = (v: number | undefined, d = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const DOWN = new Vector3(0, -1, 0);

/**
 * Positions the rig's joints from a pose record: sitting and lying bend the
 * torso, head and legs; the arms reach for the face, the chest, held props or
 * a partner's hand by blending the hanging paw towards each target in turn.
 */
export class RigPoser {
  private readonly v = new Vector3();
  private readonly t = new Vector3();
  private readonly e = new Vector3();
  private readonly q = new Quaternion();
  private readonly rot = new Euler();

  constructor(
    private readonly body: RigBody,
    private readonly look: { belly: number; head: number },
    private readonly extras: PoseExtras,
  ) {}

  pose(p: RigPoseInput): void {
    const b = this.body;
    const v = num(p.sit);
    const S = num(p.lie);
    const B = 1 - S;
    const belly = this.look.belly;

    this.extras.sip(num(p.sip) !== 0);

    b.torso.position.set(0, 0.55 - 0.15 * v * B - 0.1 * S, -0.65 * S);
    b.torso.rotation.set(1.4 * S, 0, 0);
    b.headPivot.position.set(0, 0.9 - 0.15 * v * B - 0.62 * S, 0.05 * S);

    this.arm(b.arms[0], num(p.armL, 0.3), num(p.fwdL), S, p);
    this.arm(b.arms[1], num(p.armR, 0.3), num(p.fwdR), S, p);

    b.hips.forEach((hip, i) => {
      const side = i === 0 ? -1 : 1;
      const step = side < 0 ? num(p.stepL) : num(p.stepR);
      hip.position.z = 0.028 + 0.278 * v * B * belly;
      hip.rotation.set(-1.35 * v * B + step * B - 0.2 * S, 0, side * 0.22 * v * B);
    });

    const w = num(p.wag);
    const c = num(p.curl);
    b.tail.rotation.set(-1.21 * S + 0.4 * w, 1.2 * w - 0.68 * Math.abs(c), 0.4 * w - 0.56 * num(p.tailLift));

    this.extras.costume(p);

    const J = clamp(num(p.ears), -0.28, 1.15);
    const F = num(p.flick);
    for (const ear of b.ears) {
      if (ear.side < 0) ear.group.rotation.set(-0.68 * J, -0.15, ear.tilt + 0.68 * J + Math.max(0, F));
      else ear.group.rotation.set(-0.68 * J, 0.15, ear.tilt - 0.68 * J + Math.min(0, F));
    }

    b.shadow.scale.setScalar((1 + 0.35 * S) / (1 + 0.6 * b.rig.position.y));
  }

  /** A point near the face, given in head units, expressed in an arm's shoulder frame. */
  private headPoint(arm: RigArm, x: number, y: number, z: number, out: Vector3): Vector3 {
    const b = this.body;
    return out
      .set(x, y, z)
      .multiplyScalar(this.look.head)
      .applyEuler(b.headPivot.rotation)
      .add(b.headPivot.position)
      .sub(b.torso.position)
      .sub(arm.shoulder.position);
  }

  private arm(arm: RigArm, a: number, f: number, S: number, p: RigPoseInput): void {
    const s = arm.side;
    const belly = this.look.belly;
    const ch = s < 0 ? num(p.cheekL) : num(p.cheekR);
    const cv = s < 0 ? num(p.coverL) : num(p.coverR);
    const sp = s > 0 ? num(p.sip) : 0;
    const clasp = num(p.clasp);
    const palm = s > 0 ? num(p.palm) : 0;
    const ex = this.extras;

    const q = clamp(a, -0.65, 2.32) * (1 - S);
    const tuck = clamp(f - 0.34, 0, 1) * clamp(0.48 - q, 0, 1);
    const reach = 0.364 + 0.19 * Math.max(0, Math.sin(q));
    const down = reach * Math.cos(q);
    const up = clamp(1.3 * (q - 0.55), 0, 1) * (1 - Math.max(ch, cv, sp));

    const P = this.v.set(
      s * (reach * Math.sin(q) - 0.28 * tuck * belly + 0.087 * up),
      -down * Math.cos(f),
      down * Math.sin(f) + 0.178 * tuck * belly + 0.388 * up,
    );
    const T = this.t;
    /** Moves the paw towards T by weight w (clamped to [0, 1]). */
    const blend = (w: number) => {
      const k = clamp(w, 0, 1);
      if (k > 0) P.lerp(T, k);
    };
    const toward = (x: number, y: number, z: number, w: number) => {
      if (!w) return;
      T.set(x, y, z);
      blend(w);
    };
    const towardHead = (x: number, y: number, z: number, w: number) => {
      if (!w) return;
      this.headPoint(arm, x, y, z, T);
      blend(w);
    };
    const rest = 0.456 * belly;
    toward(s * (0.14 - rest), -0.052 * s - 0.03, 0.529 * belly, clasp);
    towardHead(0.586 * s, 0.455, 0.895, ch);
    towardHead(0.38 * s, 0.737, 1.044, cv);
    if (sp) {
      this.headPoint(arm, 0, 0.566, 0.89, T).add(this.e.set(0.338, -0.56, 0.042));
      blend(sp);
    }
    toward(s * (0.47 - rest), -0.14, 0.762, ex.propScale('jar'));
    toward(s * (0.42 - rest), -0.2, 0.639, ex.propScale('atlas'));
    toward(s * (0.287 - rest), -0.19, 0.61, ex.propScale('heart'));
    toward(s * (0.231 - rest), -0.31 + clamp(0.36 * (f - 0.8), 0, 0.12), 0.73, ex.propScale('laptop'));
    let letter = 0;
    if (s > 0) {
      toward(0.954 - rest, 0.432, 0.91, palm);
      letter = ex.propScale('letter');
      const gift = Math.max(ex.propScale('flower'), ex.propScale('chocolate'), ex.propScale('coffee'), ex.propScale('cake'));
      toward(0.88 - rest, 0.026, 0.694, Math.max(letter, gift, 2 * ex.emojiScale()));
      toward(1.018 - rest, 0.032, 0.653, ex.propScale('umbrella'));
    }
    toward(0.025 * s, 0.982, 0.285, S);

    const m = Math.max(ch, cv, clasp);
    if (s > 0 && palm !== 0) this.rot.set(0, 0, -0.16);
    else this.rot.set(1.15 * (1 - up) * (1 - m) - 2.49 * S, -s * (1 - up) * (1 - S) * (1.45 + 1.28 * m), 0.33 * s * q);

    const join = p.join as PoseJoin | null | undefined;
    if (join && join.side === s) this.holdHand(arm, join, P);

    arm.paw.position.copy(P);
    arm.paw.rotation.copy(this.rot);
    arm.paw.scale.setScalar(1 + cv * (1.28 * this.look.head - 1) + 0.48 * palm);
    arm.grip.position.copy(P);
    arm.grip.rotation.set(0, 0, 0.12 * s * up);

    let o = Math.max(cv, ch, sp) * (1 - S);
    if (s > 0 && letter > 0) o *= 1 - letter;
    let r: Vector3 = P;
    if (o > 0.08) {
      const e = this.headPoint(arm, 0.54 * s, -0.065, 0.866, this.e);
      e.lerp(this.t.copy(P).multiplyScalar(0.5), 1 - o);
      const dist = e.distanceTo(P);
      arm.forearm.visible = true;
      arm.forearm.position.copy(e).add(P).multiplyScalar(0.5);
      arm.forearm.scale.set(1, (dist + 0.154) / 0.422, 1);
      this.aim(arm.forearm, this.t.copy(P).sub(e));
      r = e;
    } else {
      arm.forearm.visible = false;
    }
    const len = r.length() + (arm.forearm.visible ? 0.165 : 0);
    arm.sleeve.position.copy(r).multiplyScalar(0.46);
    arm.sleeve.scale.set(1, len / 0.41, 1);
    this.aim(arm.sleeve, this.t.copy(r));
  }

  /** A partner holds this paw: pull it to their hand by `press`. */
  private holdHand(arm: RigArm, join: PoseJoin, P: Vector3): void {
    const s = arm.side;
    const press = clamp(num(join.press), 0, 1);
    const root = this.body.root;
    const target = this.t.set(s * num(join.span), num(join.y), 0.36).add(root.position);
    if (root.parent) root.parent.localToWorld(target);
    arm.shoulder.updateWorldMatrix(true, false);
    arm.shoulder.worldToLocal(target);
    P.lerp(target, press);
    this.rot.set(this.rot.x * (1 - press), this.rot.y * (1 - press) - 0.26 * s * press, 0.16 * s);
  }

  /** Turns a capsule so its −y axis points along `dir`. */
  private aim(o: Object3D, dir: Vector3): void {
    if (dir.lengthSq() < 1e-12) {
      o.quaternion.identity();
      return;
    }
    o.quaternion.copy(this.q.setFromUnitVectors(DOWN, dir.normalize()));
  }
}
