// What the preview's pet does: plays when tapped, acts out try-outs for the
// other pages (a clip, a mood, a prop, sitting or lying, a line to say), holds
// the memory jar, and poses itself each frame.
import { damp, fillPlaceholders, pick, type PetConfig, type RandomSource } from '../../shared';
import { calmPose, ExpressionsPose, GESTURES, type Pet } from '../../pet3d';
import { count } from '../formats';
import { planTryOut, type TryOut } from './logic';

const PLAYS: readonly [string, string][] = [
  ['wave', 'happy'],
  ['peek', 'curious'],
  ['giggle', 'joy'],
  ['hug', 'love'],
];

export interface ActorDeps {
  pet: () => Pet;
  /** The owner's configuration, for the lines a try-out says. */
  owner: () => PetConfig;
  /** The speech line over the preview, if the page has one. */
  sayEl: HTMLElement | null;
  random: RandomSource;
  wake(): void;
}

/** What the rest of the preview tells the pet each frame. */
export interface ActorView {
  reduced: boolean;
  /** Whether the pet may turn its attention to the viewer (not while it is turned, turning or the pointer rests). */
  attentive: boolean;
  /** The turntable's angle. */
  facing: number;
  lookX: number;
  lookY: number;
}

export interface PreviewActor {
  tryOut(t: TryOut): void;
  /** A tap: a random play, or a heart while it holds the jar. */
  play(): void;
  showJar(counts: Record<string, number>, total: number, label: string): void;
  putJarAway(): void;
  readonly holdsJar: boolean;
  /** Dresses a fresh rig: the jar again if it held one; what it was acting out ends. */
  rebuilt(): void;
  /** Poses the pet for one frame; `settled` when nothing it does moves. */
  step(dt: number, t: number, view: ActorView): { settled: boolean; offset: number };
}

export function createActor(d: ActorDeps): PreviewActor {
  const xp = new ExpressionsPose({ random: d.random });
  let mood = 'neutral';
  let moodLeft = 0;
  let sayLeft = 0;
  let prop: string | null = null;
  let propLeft = 0;
  let sit = 0;
  let sitTo = 0;
  let lie = 0;
  let lieTo = 0;
  let jar = false;

  const propOff = () => {
    if (prop) d.pet().show(prop, false);
    prop = null;
    propLeft = 0;
  };

  const tryOut = (x: TryOut) => {
    const pet = d.pet();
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
    if (plan.say !== null && d.sayEl) {
      d.sayEl.textContent = fillPlaceholders(plan.say, d.owner());
      d.sayEl.classList.add('on');
      sayLeft = plan.sayFor;
    }
    d.wake();
  };

  return {
    tryOut,
    play() {
      if (jar) {
        d.pet().emit('heart');
        d.wake();
        return;
      }
      const [act, m] = pick(PLAYS, d.random);
      tryOut({ do: act, mood: m });
    },
    showJar(counts, total, label) {
      jar = true;
      const pet = d.pet();
      pet.showJar(counts);
      pet.face.show('jar', { count: total, label: `${count(total)} ${label}`.trim() });
      d.wake();
    },
    putJarAway() {
      if (!jar) return;
      jar = false;
      d.pet().show('jar', false);
      d.pet().face.show(null);
      d.wake();
    },
    get holdsJar() {
      return jar;
    },
    rebuilt() {
      if (jar) d.pet().showJar({});
      prop = null;
      propLeft = 0;
      sitTo = 0;
      lieTo = 0;
      xp.motion.squashVelocity = 2;
    },
    step(dt, t, v) {
      const pet = d.pet();
      const R = v.reduced;
      let rec = xp.record(dt, pet, R);
      if (R) rec = calmPose(rec);
      if (moodLeft > 0 && (moodLeft -= dt) <= 0) mood = 'neutral';
      if (sayLeft > 0 && (sayLeft -= dt) <= 0) d.sayEl?.classList.remove('on');
      if (propLeft > 0 && (propLeft -= dt) <= 0) {
        propOff();
        pet.hold(null);
        pet.face.show(null);
        sitTo = 0;
        lieTo = 0;
      }
      sit = damp(sit, sitTo, 6, dt);
      lie = damp(lie, lieTo, 5, dt);
      if (!v.attentive) rec.attn = 0;
      if (jar) {
        rec.armL = -0.32;
        rec.armR = -0.32;
        rec.fwdL = 1.2;
        rec.fwdR = 1.2;
      }
      xp.apply(pet, rec, { t, dt, mood, lookX: v.lookX, lookY: v.lookY, reduced: R, facing: v.facing, sit, lie });
      const lx = xp.motion.lookX;
      const ly = xp.motion.lookY;
      if (lie > 0.5) pet.face.set(mood, 0, lx, ly, t);
      const fxAlive = pet.tickFx(0, R);
      const settled =
        xp.clip.playing === null &&
        !prop &&
        moodLeft <= 0 &&
        xp.motion.hopY <= 0 &&
        !fxAlive &&
        xp.frame.eyeOpen >= 0.999 &&
        Math.abs(xp.motion.squashVelocity) < 0.01;
      return { settled, offset: Math.abs(lx) + Math.abs(ly) + sit + lie };
    },
  };
}
