import { clamp, GIFT_EMOJI, PET_BOX_WIDTH } from '../../shared';
import { emptyCursorSample } from '../pet/cursor';
import { createLife, type Life, type SceneWait } from '../life/life';
import { LIFE_SCENES, memoryJarCounts } from '../scenes';
import { createPetState, emptyWant, hop, petMode, pulse, setMood, type PetAct } from '../pet/state';
import { createPoseFrame } from '../../pet3d';
import { startQuirk } from '../pet/quirks';
import { beginWalk, nearerSide, walkDistance } from '../pet/walk';
import type { Behaviour, BehaviourDeps, PetContext, PetUi, SceneContext } from './types';

export type {
  Behaviour,
  BehaviourConfig,
  BehaviourDeps,
  BehaviourRig,
  FacePicture,
  PetContext,
  PetUi,
  SceneContext,
  StepPlacement,
} from './types';


const PROPS = ['heart', 'laptop', 'butterfly', 'cup', 'umbrella', 'ball', 'jar', 'atlas', 'sprout'];

/** Builds the behaviour over the injected clock, random source, placement and memory. */
export function createBehaviour(deps: BehaviourDeps): Behaviour {
  const { clock, random, placement: P, stored: st, mem } = deps;
  const S = createPetState(clock.now(), random, deps.seed);
  const log = deps.log ?? ((...a: unknown[]) => console.warn(...a));
  const pet = deps.pet ?? (() => null);
  const reduced = deps.reduceMotion ?? (() => deps.cfg().reduceMotion === true);
  const hour = deps.hour ?? (() => new Date(clock.now()).getHours());
  const ui: PetUi = {
    menuOpen: false,
    stripOpen: false,
    replyOpen: false,
    bubble: false,
    small: false,
    passage: false,
    partnerWaiting: false,
    deliveryPaused: false,
  };

  // Filled in below; the context and the scheduler refer to each other.
  let life!: Life;

  const setAct = (name: PetAct): void => {
    S.act = name;
    S.t = 0;
    S.quirk = null;
    S.quirkT = 0;
    S.walk = 0;
    S.doze = 0;
    S.nap = 0;
    life?.stop();
  };

  const ctx: PetContext = {
    state: S,
    placement: P,
    stored: st,
    mem,
    pet,
    cfg: deps.cfg,
    say: () => false,
    ask: () => false,
    hush() {},
    chat: () => false,
    backgroundChat: () => false,
    pokeBubble() {},
    setMood: (name, seconds) => setMood(S, name, seconds),
    hop: (v) => hop(S, v),
    quirk: (name) => startQuirk(S, deps.clips, name),
    sleep: (seconds) => b.sleep(seconds),
    sfx() {},
    fire: () => null,
    show(picture, seconds = 0, arg) {
      b.picture = picture ? { name: picture, arg } : null;
      S.showT = picture ? seconds : 0;
    },
    emit(symbol, options) {
      pet()?.emit?.(symbol, options);
    },
    mode: () => petMode(S, clock.now()),
    pulse: (seconds, strength) => pulse(S, seconds, strength),
    reduceMotion: reduced,
    offer() {},
    gesture() {},
    paired: () => false,
    lastWord: () => null,
    isCurrentAnger: () => false,
    visitor: () => null,
    away: () => S.away !== null,
    reveal() {},
    nightcap() {},
    weather: () => null,
    grey: () => false,
    busy: () => S.switches.length >= 10,
    stay: () => S.stay,
    serious: () => deps.cfg().personality.sulk && S.crossUntil > clock.now(),
    partnerAccent: () => null,
    hour,
    // The partner link may bring gifts of its own; these are the ones every pet knows.
    giftEmoji: (id) => (Object.hasOwn(GIFT_EMOJI, id) ? GIFT_EMOJI[id]! : null),
    sealedWhisper: () => false,
    takeBallTap: () => false,
    ballAt(x) {
      b.ballX = x;
    },
    jarCounts: (period) => memoryJarCounts(mem, st, period),
  };

  const where = (): { x: number; lo: number; hi: number } => P.where();
  const petWidth = (): number => PET_BOX_WIDTH * deps.cfg().size;

  const walkTo = (x: number, pace = 60, beyond = 0): SceneWait => {
    if (ctx.stay()) return undefined;
    const w = where();
    const dist = walkDistance(w.x, x, w, beyond, beyond === 0 ? mem.avoid() : []);
    if (!beginWalk(S, dist, pace, beyond)) return undefined;
    return () => S.walk === 0;
  };

  const sc: SceneContext = {
    state: S,
    placement: P,
    c: ctx,
    stored: st,
    get need() {
      return life.need;
    },
    want: S.want,
    random,
    walkTo,
    move(name) {
      const d = ctx.quirk(name);
      return d;
    },
    out(dir = nearerSide(where()), pace = 110) {
      const w = where();
      const end = dir < 0 ? w.lo : w.hi;
      let stage = 0;
      let first = walkTo(end, pace);
      return () => {
        if (stage === 0) {
          if (typeof first === 'function' && !first(0)) return false;
          stage = 1;
          const pw = petWidth();
          first = walkTo(end + dir * pw, pace, pw);
          if (first === undefined) return true;
        }
        return typeof first !== 'function' || first(0);
      };
    },
    back(x, pace = 80) {
      const w = where();
      const to = clamp(x ?? w.x, w.lo + 20, w.hi - 20);
      return walkTo(to, pace, 10000);
    },
    side: () => nearerSide(where()),
    chat: (text, seconds) => ctx.chat(text, seconds),
    near: () => b.sample.dist <= 340 && S.still < 25,
    noticed: () => S.speed > 0 && b.sample.dist <= 230,
    until(p, maxSeconds) {
      let t = 0;
      return (dt) => {
        t += dt;
        return p() || t >= maxSeconds;
      };
    },
    settled: () => life.settled(),
    rand: (lo, hi) => lo + random() * (hi - lo),
    pick: <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T,
    hour,
    now: () => clock.now(),
  };

  const cleanUp = (name: string): void => {
    if (name === 'homecoming' && !ctx.away() && P.ghost) ctx.reveal();
    Object.assign(S.want, emptyWant());
    S.look = null;
    S.pace = 60;
    S.sulk = 0;
    S.cushion = false;
    S.dim = 0;
    S.inviting = null;
    b.ballX = null;
    const rig = pet();
    if (rig?.show) for (const p of PROPS) rig.show(p, false);
    // The next scene takes the laptop out open, and finds the butterfly free.
    const lap = rig?.props?.get('laptop');
    if (lap) lap.shut = 0;
    const fly = rig?.props?.get('butterfly');
    if (fly) {
      fly.landed = false;
      fly.perch = 0;
    }
    b.perchT = 0;
    if (S.offer === null) rig?.hold?.(null);
    deps.onSceneEnd?.(name);
    ctx.show(null);
    if (S.moodT > 50) setMood(S, 'neutral', 0);
    if (!ctx.away()) {
      const w = where();
      if (w.x < w.lo - 1 || w.x > w.hi + 1) {
        const to = w.x < w.lo ? w.lo + 20 : w.hi - 20;
        beginWalk(S, to - w.x, 140, 10000);
      }
    }
  };

  const withdrawn = (): boolean =>
    S.working ||
    ctx.busy() ||
    ctx.mode() !== '' ||
    S.focus !== null ||
    ctx.away() ||
    P.hidden ||
    S.tucked ||
    ui.small;

  life = createLife<SceneContext, PetContext>(
    {
      S,
      random,
      mem,
      ctx,
      sceneContext: () => sc,
      now: () => clock.now(),
      hour,
      personality: () => deps.cfg().personality,
      mode: () => ctx.mode(),
      withdrawn,
      small: () => ui.small,
      tucked: () => S.tucked,
      cross: () => ctx.serious(),
      grey: () => ctx.grey(),
      stay: () => ctx.stay(),
      busyDesk: () => ctx.busy(),
      bubbleShowing: () => ui.bubble,
      dist: () => b.sample.dist,
      where,
      perchT: () => b.perchT,
      tickPerch: (dt) => {
        b.perchT = Math.max(0, b.perchT - dt);
        // The rig keeps the butterfly on the pet while its perch time lasts.
        const bf = pet()?.prop?.('butterfly');
        if (bf) bf.perch = b.perchT;
      },
      cleanUp,
      log,
    },
    deps.scenes ?? LIFE_SCENES,
    deps.modules ?? [],
  );

  const b: Behaviour = {
    state: S,
    placement: P,
    clock,
    random,
    stored: st,
    mem,
    life,
    ctx,
    ui,
    clips: deps.clips,
    hooks: { ...(deps.hooks ?? {}) },
    trace: deps.trace,
    sample: emptyCursorSample(),
    pose: createPoseFrame(),
    picture: null,
    applyPose: null,
    ambientHz: 0,
    desk: {
      summon() {
        S.touchAt = clock.now();
      },
      release() {
        S.directT = 0;
      },
      home() {},
    },
    passage: null,
    ballX: null,
    dance: null,
    perchT: 0,
    pollHz: 12,
    time: 0,
    bubbleTick(dt) {
      if (S.sayT > 0) S.sayT = Math.max(0, S.sayT - dt);
    },
    speech: null,
    walkTo,
    cfg: deps.cfg,
    reduced,
    setAct,
    sleep(seconds) {
      setAct('sleep');
      setMood(S, 'sleepy', 0);
      ctx.hush();
      S.nap = seconds;
      S.napSide = random() < 0.5 ? -1 : 1;
    },
    quirk: (name) => startQuirk(S, deps.clips, name),
    log,
  };
  return b;
}
