import { emptyCursorSample } from '../pet/cursor';
import { createLife, type Life } from '../life/life';
import { LIFE_SCENES } from '../scenes';
import { createPetState, setMood, type PetAct } from '../pet/state';
import { createPoseFrame } from '../../pet3d';
import { noPartner } from '../../link';
import { startQuirk } from '../pet/quirks';
import { createPetContext } from './context';
import { createSceneContext } from './sceneContext';
import { sceneCleanUp } from './sceneEnd';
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
  };
  const partner = deps.partner ?? noPartner();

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

  const ctx = createPetContext(deps, S, partner, pet, reduced, hour, () => b);
  const where = (): { x: number; lo: number; hi: number } => P.where();
  const { sc, walkTo } = createSceneContext(deps, S, ctx, () => life, () => b, hour);
  const cleanUp = sceneCleanUp(deps, S, ctx, pet, () => b);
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
    partner,
    clips: deps.clips,
    hooks: { ...(deps.hooks ?? {}) },
    trace: deps.trace,
    sample: emptyCursorSample(),
    pose: createPoseFrame(),
    picture: null,
    applyPose: null,
    ambientHz: 0,
    restless: true,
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
    visit: null,
    hug: null,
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
