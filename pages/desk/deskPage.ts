// The pet window's page: boots in a fixed order (configuration and records,
// scene, rig, renderer, placement, then the frame loop) and keeps the pet in
// step with what the editor writes into the shared storage.
import { Scene } from 'three';
import {
  hostBridge,
  isReducedMotion,
  loadConfig,
  loadJson,
  loadState,
  pageStorage,
  rawConfigText,
  reducedMotionQuery,
  saveState,
  STORAGE_KEYS,
  storedFlag,
  systemClock,
  systemRandom,
  type Clock,
  type PetConfig,
  type RandomSource,
  type StorageLike,
} from '../shared';
import {
  createFrameScheduler,
  createRenderer,
  createSceneChangeWatch,
  fallbackRenderer,
  frameRate,
  isSlowRenderer,
  type FrameRateFlags,
  type FrameScheduler,
  type Renderer,
} from '../render';
import { fetchWeather, readWeatherPlace } from '../weather';
import { applyLights, applyPoseFrame, buildRig, deskCamera, faceScreenJudge, GESTURES, RigHolder, rigConfigOf, type Pet, type RigConfig } from '../pet3d';
import { createBehaviour, type Behaviour } from './behaviour';
import { installInteraction, type Interaction } from './deskInteraction';
import { awayPlacement, bubblePlacement } from './bubbleLayout';
import { canvasPlacement, canvasPoint, canvasTransform, LAYOUT_KEY_SIZE, updateLayoutKey, type CanvasLayoutInput, type DeskView } from './canvasLayout';
import { createDeskFrame, MAX_DT, type DeskFrame } from './deskFrame';
import type { FrameFacts, FrameFlags } from './frameFlags';
import { systemTimers, type DeskTimers } from './deskTimers';
import { footprint } from './placement/footprint';
import { headLine } from './headLine';
import { HostPlacement } from './placement/hostPlacement';
import { createMemory, type StateWithMemory } from './memory';
import type { PetPlacement } from './placement/petPlacement';
import { petStep } from './petStep';
import { StandalonePlacement } from './placement/standalonePlacement';
import { createStorageReactions } from './storageReactions';
import { installMenu, type DeskMenu } from './menu/installMenu';
import { platformBattery } from './senses/battery';
import { loadFocus } from './senses/focus';
import { focusPillModel, focusPillPlace, type FocusPillFacts } from './senses/focusPill';
import { focusPillView } from './senses/focusPillView';
import { installSenses, type DeskSenses } from './senses/installSenses';
import { QUIET_SCENES } from './senses/quietScenes';
import { PLAY_SCENES } from './scenes';
import { installRhythm, type Rhythm } from './rhythm/dailyClock';
import { installLayout, type PageLayout } from './layout/installLayout';
import type { DeskLayout } from './layout/deskLayout';
import { RHYTHM_SCENES } from './rhythm/rhythmScenes';
import { leafToday } from './scenes';

/** Failed draws in a row after which the renderer falls back a tier. */
const RENDER_FAILURES_BEFORE_FALLBACK = 3;
/** How often the stored configuration text is compared, besides storage events (ms). */
const CONFIG_POLL_MS = 5000;

export interface DeskPageOptions {
  doc?: Document;
  clock?: Clock;
  random?: RandomSource;
  store?: StorageLike | null;
  timers?: DeskTimers;
}

export interface DeskPage {
  readonly placement: PetPlacement;
  readonly behaviour: Behaviour;
  readonly renderer: Renderer;
  readonly scheduler: FrameScheduler;
  /** Bubbles, offers, touch, chirps and the waiting button. */
  readonly interaction: Interaction;
  /** The pet menu (null without its element). */
  readonly menu: DeskMenu | null;
  /** The desk senses, quiet modes, focus timer and care breaks. */
  readonly senses: DeskSenses;
  /** The daily clock: greetings, wind-down, chime, nudges, check-ins and gift letters; `goodNight` for the menu. */
  readonly rhythm: Rhythm;
  /** Which corner the pet keeps and how (full, small, hidden), summons and the corner portal. */
  readonly layout: DeskLayout;
  pet(): Pet;
  cfg(): PetConfig;
  /** Compares the stored configuration with the one in use and applies a change. */
  checkConfig(): void;
  /** Number of times the pet was rebuilt from a changed configuration. */
  readonly rebuilds: number;
  /** Why the last frame looked different from the one on screen ('' when it did not). */
  readonly redrawReason: string;
  /** Makes `redrawReason` name every part that differed, not only the first. */
  explainRedraws: boolean;
  /** Number of frames drawn. */
  readonly renders: number;
  /** Of those, frames that drew only sprites again over the pet's last picture. */
  readonly spriteFrames: number;
  /** Number of pet steps run. */
  readonly steps: number;
  /** Wall-clock time (ms since 1970) the pet was first drawn, 0 before. */
  readonly firstDrawnAt: number;
  /** How long the first and the latest drawing took (ms). */
  readonly firstRenderMs: number;
  readonly renderMs: number;
  /** Frame rate and busy flags chosen at the latest frame. */
  readonly rate: number;
  readonly flags: FrameFlags | null;
  /**
   * Starts noting each frame's time (ms, the scheduler's clock), negated when
   * the frame was drawn; the returned function stops and hands the times over.
   * The benchmarks replay them on a bare page to measure the engine's floor.
   */
  recordFrames(): () => number[];
  /**
   * Runs `seconds` of the pet's life as frames back to back, each 0.2 s on
   * from the last (the longest step), as fast as the machine runs them; the
   * frame loop then carries on from there. For the long-run benchmark. Gives
   * the frames run, those drawn and the time spent drawing (ms).
   */
  advance(seconds: number): { frames: number; drawn: number; drawMs: number };
  /** How long the latest frame took, step, drawing and portal together (ms). */
  readonly frameMs: number;
}

export async function bootDesk(options: DeskPageOptions = {}): Promise<DeskPage> {
  const doc = options.doc ?? document;
  const win = doc.defaultView ?? window;
  const clock = options.clock ?? systemClock;
  const random = options.random ?? systemRandom;
  const store = options.store === undefined ? pageStorage() : options.store;
  const timers = options.timers ?? systemTimers;
  const root = doc.documentElement;
  const bridge = hostBridge();
  performance.mark('desk:start');

  // Configuration, records and the pet's memory.
  let cfg = loadConfig(store);
  let rawCfg = rawConfigText(store);
  const st = loadState(store);
  if (!st.born) {
    st.born = clock.now();
    saveState(st, store);
  }
  const stored = st as unknown as StateWithMemory;
  const mem = createMemory(stored, {
    now: () => clock.now(),
    save: () => saveState(st, store),
    schedule: (fn, ms) => {
      const h = timers.setTimeout(fn, ms);
      return () => timers.clearTimeout(h);
    },
  });

  // Reduced motion: the owner's choice or the system's.
  const motionQuery = reducedMotionQuery(win.matchMedia?.bind(win));
  const systemMotion = () => motionQuery ?? { matches: false };
  const reduced = () => isReducedMotion(cfg, systemMotion);

  performance.mark('desk:records');
  // Renderer, scene, camera and lights.
  const given = doc.getElementById('c') as HTMLCanvasElement | null;
  const canvas0 = given ?? doc.body.appendChild(doc.createElement('canvas'));
  if (!given) canvas0.id = 'c';
  let renderer = await createRenderer(canvas0, cfg.lite);
  let canvas = renderer.canvas;
  renderer.setClearColor(0x000000, 0);
  const scene = new Scene();
  const camera = deskCamera();
  applyLights(scene);

  performance.mark('desk:renderer');
  // Root attributes, canvas size and the rig.
  const marks = () => {
    root.style.setProperty('--pet', cfg.colors.accent);
    // The desk layout owns these once it runs; until then the pet keeps its full size in its corner.
    if (root.dataset['desk'] === undefined) root.dataset['desk'] = 'full';
    if (root.dataset['corner'] === undefined) root.dataset['corner'] = cfg.desk.corner;
    if (reduced()) root.dataset['reduced'] = '';
    else delete root.dataset['reduced'];
  };
  marks();
  let frame: DeskFrame | null = null;
  // The canvas layout's key as last written; NaN writes the styles again at the next frame.
  const layoutKey = new Float64Array(LAYOUT_KEY_SIZE).fill(NaN);
  let guest = 0;
  let pageLayout: PageLayout | null = null;
  let menuZoom = 1;
  const FULL_VIEW: DeskView = { scale: 1, shift: 0, lift: 0 };
  const viewNow = (): DeskView => pageLayout?.layout.view ?? FULL_VIEW;
  const sizeCanvas = () => {
    const fp = footprint(cfg.size, guest);
    canvas.style.width = `${fp.cw}px`;
    canvas.style.height = `${fp.ph}px`;
    const small = behaviourRef?.ui.small ?? false;
    const k = small && guest === 0 ? Math.min(1, 0.45 / cfg.size) : 1;
    renderer.setSize(Math.round(fp.cw * k), Math.round(fp.ph * k), false);
    camera.aspect = fp.cw / fp.ph;
    camera.updateProjectionMatrix();
    layoutKey.fill(NaN);
    frame?.markRenderDue();
  };
  let behaviourRef: Behaviour | null = null;
  sizeCanvas();
  // Whether a due frame would change what is on screen.
  const drawnScene = createSceneChangeWatch();
  const makePet = (rigCfg: RigConfig) => {
    const p = buildRig(rigCfg, { simplified: renderer.simplified === true });
    // Most steps are not drawn: the face screen is drawn only for frames that are.
    p.face.deferDraws?.();
    if (leafToday(st.leaf, clock.now())) p.leaf(true);
    if (p.face.drawn) drawnScene.judge(p.face.tex, faceScreenJudge(p.face.drawn));
    return p;
  };
  const rig = new RigHolder(scene, rigConfigOf(cfg, reduced()), makePet);
  let pet = rig.pet;

  performance.mark('desk:rig');
  // 5-6. The live pet and its placement; the window is shown once it stands where it belongs.
  let placement: PetPlacement;
  if (bridge) {
    const hp = new HostPlacement({
      win: bridge.window,
      invoke: (cmd, args) => bridge.invoke(cmd, args),
      clock,
      timers,
      size: cfg.size,
      corner: cfg.desk.corner,
      senses: cfg.senses,
    });
    placement = hp;
    await hp.start();
  } else {
    const sp = new StandalonePlacement(
      {
        width: () => win.innerWidth,
        height: () => win.innerHeight,
        open: (url, name) => void win.open(url, name),
      },
      cfg.size,
    );
    sp.attach(win);
    placement = sp;
  }

  performance.mark('desk:placed');
  const behaviour = createBehaviour({
    clock,
    random,
    placement,
    cfg: () => cfg,
    stored,
    mem,
    clips: GESTURES,
    pet: () => pet,
    reduceMotion: reduced,
    modules: [QUIET_SCENES, RHYTHM_SCENES, PLAY_SCENES],
    seed: {
      dnd: storedFlag(loadJson(STORAGE_KEYS.dnd, false, store)),
      focus: loadFocus(store, clock.now()),
    },
  });
  behaviourRef = behaviour;
  const S = behaviour.state;
  behaviour.applyPose = (f, dt) => applyPoseFrame(pet, f, dt, behaviour.time, reduced());

  // Until the touch regions are projected, nothing of the pet can be hit.
  // The point goes back through the canvas's own transform (duck, the
  // small view, the menu zoom); a pet deep in the portal cannot be hit.
  placement.hit = (x, y) => {
    if (placement.noticeOnly || S.tucked) return false;
    const sinking = behaviour.passage?.();
    if (sinking && sinking.drop > 0.25) return false;
    const ph = footprint(cfg.size).ph;
    const p = canvasPoint({ duck: S.now.duck, lift: placement.lift, ph, menuZoom, view: viewNow() }, x, y);
    return pet.touch.at(p.x, p.y) !== null;
  };

  // Touch, bubbles, chirps, offers and the waiting button.
  const interaction = installInteraction({
    doc,
    b: behaviour,
    placement,
    canvas: () => canvas,
    cfg: () => cfg,
    store,
    saveState: () => saveState(st, store),
    partAt: (x, y) => pet.touch.at(x, y),
    clearFx: () => pet.clearFx(),
    dpr: () => (placement instanceof HostPlacement ? placement.window.scale : 1),
    absAt: (e) =>
      placement instanceof HostPlacement
        ? placement.pageToDesktop(e.clientX, e.clientY)
        : { x: e.clientX, y: e.clientY },
    metrics: () => ({
      ph: footprint(cfg.size).ph,
      headLine: headLine(cfg.look.head, cfg.look.ears),
      viewShift: viewNow().shift,
      viewLift: viewNow().lift,
    }),
    relayout: () => {
      layoutKey.fill(NaN);
    },
    wake: () => wake(),
  });

  // The desk layout: which corner, full, small or hidden, and the corner portal.
  const waitingButton = doc.getElementById('waiting');
  pageLayout = installLayout({
    doc,
    b: behaviour,
    placement,
    cfg: () => cfg,
    host: bridge !== null,
    canvas: () => canvas,
    simplified: () => renderer.simplified === true,
    reduced,
    guest: () => guest,
    usingBubble: () => interaction.speech.inUse() || (!!waitingButton && waitingButton.matches(':hover, :focus-within')),
    awaitingInput: () => (!!waitingButton && !waitingButton.hidden) || interaction.speech.asking,
    settled: () => behaviour.life.settled(),
    closeStrip: () => {
      if (interaction.menu.closeStrip) interaction.menu.closeStrip();
      else behaviour.ui.stripOpen = false;
    },
    resized: () => sizeCanvas(),
    relayout: () => {
      layoutKey.fill(NaN);
      frame?.markRenderDue();
    },
  });
  const deskLayout = pageLayout.layout;

  // Home: where the pet first stood.
  if (mem.home() === null) mem.setHome(Math.round(placement.where().x));

  // The canvas layout: styles are written only when the key changes.
  const bubble = doc.getElementById('bubble');
  const words = doc.getElementById('words');
  const acts = doc.getElementById('acts');
  const awayMark = doc.getElementById('away');
  // One record, refilled each frame.
  const input: CanvasLayoutInput = {
    shift: 0,
    duck: 0,
    lift: 0,
    ph: 0,
    pageWidth: 0,
    pageHeight: 0,
    bubbleTextLength: -1,
    bubbleButtons: 0,
    away: false,
    menuZoom: 1,
    view: FULL_VIEW,
  };
  const layout = () => {
    const view = viewNow();
    const fp = footprint(cfg.size, guest);
    const bubbleShown = !!bubble && bubble.classList.contains('on');
    const away = !!awayMark && !awayMark.hidden;
    input.shift = placement.shift;
    input.duck = S.now.duck;
    input.lift = placement.lift;
    input.ph = fp.ph;
    input.pageWidth = win.innerWidth;
    input.pageHeight = win.innerHeight;
    input.bubbleTextLength = bubbleShown ? (words?.textContent?.length ?? 0) : -1;
    input.bubbleButtons = bubbleShown ? (acts?.childElementCount ?? 0) : 0;
    input.away = away;
    input.menuZoom = menuZoom;
    input.view = view;
    if (!updateLayoutKey(input, layoutKey)) return;
    const at = canvasPlacement(input);
    canvas.style.transform = canvasTransform(at);
    if (bubble && bubbleShown) {
      const b = bubblePlacement({
        pageWidth: input.pageWidth,
        pageHeight: input.pageHeight,
        shift: input.shift,
        ph: fp.ph,
        headLine: headLine(cfg.look.head, cfg.look.ears),
        duckOffset: at.duckOffset,
        lift: input.lift,
        asking: bubble.classList.contains('asking'),
        width: bubble.offsetWidth,
        height: bubble.offsetHeight,
      });
      bubble.style.left = `${b.left}px`;
      bubble.style.bottom = `${b.bottom}px`;
      bubble.style.setProperty('--tail', `${b.tail}px`);
    }
    if (awayMark && away) {
      const a = awayPlacement(input.pageWidth, input.shift, view, awayMark.offsetWidth);
      awayMark.style.left = `${a.left}px`;
      awayMark.style.bottom = `${a.bottom}px`;
    }
  };

  let renders = 0;
  let spriteFrames = 0;
  let steps = 0;
  let firstDrawnAt = 0;
  let refined: Pet | null = null;
  let firstRenderMs = 0;
  let renderMs = 0;
  let lastRate = 0;
  let lastFlags: FrameFlags | null = null;
  let renderFailures = 0;
  let frameLog: number[] | null = null;
  // Movement is weighed in pixels of the coarser of the drawing buffer and the
  // canvas as it stands on screen: the picture reaches the screen at that grain.
  const screenHeight = () => {
    const shown = footprint(cfg.size, guest).ph * viewNow().scale * menuZoom * (win.devicePixelRatio || 1);
    return Math.max(1, Math.round(Math.min(canvas.height || shown, shown)));
  };
  // The watch looked at the scene as posed by this frame's step (and so brought its world matrices up to date).
  let watched = false;
  const render = (due: boolean) => {
    const t = performance.now();
    let spritesOnly = false;
    try {
      if (!watched) drawnScene.differs(scene, camera, screenHeight());
      scene.matrixWorldAutoUpdate = false;
      try {
        // Floating symbols and glows that moved over a pet that did not are put over its last picture.
        spritesOnly = !due && drawnScene.spritesOnly && renderer.renderSprites?.(scene, camera) === true;
        if (!spritesOnly) {
          pet.face.flush?.();
          renderer.render(scene, camera);
        }
      } finally {
        scene.matrixWorldAutoUpdate = true;
      }
      drawnScene.drawn(spritesOnly);
      // Only a whole drawing shows that the tier still draws.
      if (!spritesOnly) renderFailures = 0;
    } catch (error) {
      // A tier that keeps failing gives way to the one below it.
      if (++renderFailures >= RENDER_FAILURES_BEFORE_FALLBACK) {
        renderFailures = 0;
        fallBack();
      }
      throw error;
    }
    renderMs = performance.now() - t;
    if (renders === 0) firstRenderMs = renderMs;
    if (frameLog && frameLog.length > 0) frameLog[frameLog.length - 1] = -Math.abs(frameLog[frameLog.length - 1]!);
    if (spritesOnly) {
      spriteFrames++;
      renders++;
      return;
    }
    pet.touch.project(camera, footprint(cfg.size).ph);
    if (renders++ === 0) {
      firstDrawnAt = performance.timeOrigin + performance.now();
      performance.mark('desk:drawn');
    }
    // The software tier's coarser shapes are made once the pet's first picture is up.
    if (refined !== pet) {
      const p = (refined = pet);
      timers.setTimeout(() => p.refine(), 0);
    }
  };

  // Back to the configured corner: the desk layout takes it from there.
  const goHome = () => {
    behaviour.desk.home();
    layoutKey.fill(NaN);
    frame?.markRenderDue();
  };

  // Configuration changes and storage events.
  let rebuilds = 0;
  let scheduler: FrameScheduler | null = null;
  const wake = () => {
    if (placement.hidden || doc.visibilityState === 'hidden') return;
    scheduler?.wake();
  };
  // The canvas says while the pet wears its dragon costume, whatever put it on.
  const markCostume = () => {
    const worn = pet.dragon ? 'dragon' : undefined;
    if (canvas.dataset['costume'] === worn) return;
    if (worn) canvas.dataset['costume'] = worn;
    else delete canvas.dataset['costume'];
  };
  const rebuild = () => {
    marks();
    layoutKey.fill(NaN);
    behaviour.life.stop();
    const dragon = pet.dragon;
    drawnScene.judge(pet.face.tex, null);
    pet = rig.rebuild(rigConfigOf(cfg, reduced()));
    if (dragon) pet.wearDragon(true);
    markCostume();
    // A new rig starts bare: it takes up again what the offer showed and the partner's mood.
    interaction.offers.restore();
    interaction.partner.showMood?.();
    // The new rig wears what the moment calls for at once.
    S.wearIn = 0;
    rebuilds++;
    frame?.markRenderDue();
    S.squashVelocity = 3;
  };
  const checkConfig = () => {
    const text = rawConfigText(store);
    if (text === rawCfg) return;
    rawCfg = text;
    const old = cfg;
    cfg = loadConfig(store);
    if (cfg.lite !== old.lite) renderer.setQuality(cfg.lite);
    if (cfg.size !== old.size) {
      sizeCanvas();
      void placement.resize(cfg.size);
    }
    if (rig.outdated(rigConfigOf(cfg, reduced()))) rebuild();
    placement.setSenses(cfg.senses);
    if (cfg.senses.battery !== old.senses.battery) senses.watchBattery();
    if (cfg.desk.corner !== old.desk.corner || cfg.desk.roam !== old.desk.roam) goHome();
    wake();
  };
  const senses = installSenses(behaviour, {
    store,
    seams: {
      home: goHome,
      wake,
      putAway: () => interaction.offers.putAway(),
      closeStrip: () => {
        if (interaction.menu.closeStrip) interaction.menu.closeStrip();
        else behaviour.ui.stripOpen = false;
      },
      recheckWaiting: () => interaction.waiting.recheck(),
    },
    battery: platformBattery(win.navigator),
    weather: { readPlace: () => readWeatherPlace(store), fetch: (place, signal) => fetchWeather(place, signal) },
  });
  const menu = installMenu({
    doc,
    b: behaviour,
    interaction,
    placement,
    cfg: () => cfg,
    saveState: () => saveState(st, store),
    store,
    senses,
    goHome,
    // A summon from the menu counts as a touch.
    summon: (seconds) => {
      behaviour.desk.summon(seconds);
      S.touchAt = clock.now();
    },
    wake,
    anchor: () => ({
      x: win.innerWidth / 2 + placement.shift,
      headY: win.innerHeight - footprint(cfg.size).ph * headLine(cfg.look.head, cfg.look.ears) - placement.lift,
      half: canvas.offsetWidth / 2,
    }),
    stripAnchor: () => {
      const ph = footprint(cfg.size).ph;
      return {
        x: win.innerWidth / 2 + placement.shift + viewNow().shift,
        bottom: behaviour.ui.small ? viewNow().lift + 79 : Math.round(ph * headLine(cfg.look.head, cfg.look.ears) + placement.lift + 5),
      };
    },
    cursorPage: () => (placement instanceof HostPlacement ? placement.desktopToPage(placement.abs.x, placement.abs.y) : placement.abs),
    focusPet: () => canvas.focus(),
    inHost: bridge !== null,
    zoom: (z) => {
      menuZoom = z;
      layoutKey.fill(NaN);
      wake();
    },
  });
  motionQuery?.addEventListener?.('change', () => {
    rawCfg = '\u0000';
    checkConfig();
  });
  const reactions = createStorageReactions(
    {
      config: checkConfig,
      reload: () => win.location.reload(),
      wake,
      recheckItems: () => interaction.waiting.recheck(),
      ask: (value) => menu?.ask(value),
      // A new pairing drops the message draft typed for the old partner.
      pair: () => menu?.view.resetPartner(),
      dnd: (on) => senses.setDnd(on, false),
      weather: () => senses.placeChanged(),
      desk: (action) => {
        if (action === 'show') {
          behaviour.desk.summon(30);
          S.touchAt = clock.now();
        } else goHome();
      },
    },
    clock,
    timers,
  );
  win.addEventListener('storage', (e: StorageEvent) => {
    if (store && e.storageArea && e.storageArea !== (store as unknown)) return;
    reactions.onStorage(e.key, e.newValue, e.oldValue);
  });
  const pollConfig = () => {
    checkConfig();
    timers.setTimeout(pollConfig, CONFIG_POLL_MS);
  };
  timers.setTimeout(pollConfig, CONFIG_POLL_MS);
  const listen = (c: HTMLCanvasElement) => {
    for (const type of ['pointerdown', 'pointerup', 'pointerenter']) c.addEventListener(type, wake);
  };
  listen(canvas);
  const fallBack = () => {
    const next = fallbackRenderer(renderer, cfg.lite);
    if (next === null) return;
    renderer = next;
    canvas = next.canvas;
    renderer.setClearColor(0x000000, 0);
    listen(canvas);
    interaction.attach(canvas);
    sizeCanvas();
    // The rig's face canvases suit the tier they were made for.
    rebuild();
  };
  senses.watchBattery();
  const rhythm = installRhythm(behaviour, {
    cfg: () => cfg,
    offers: interaction.offers,
    speech: interaction.speech,
    saveState: () => saveState(st, store),
    offerFirstTask: () => interaction.planOffers.offerFirstTask(),
  });
  if (menu) menu.partner.night = () => rhythm.goodNight();
  rhythm.seams.movedAsideAt = () => S.wayAt;
  // Leaving the window ends a summon: the owner went back to work.
  if (bridge) win.addEventListener('blur', () => behaviour.desk.release());

  // The focus pill, after each step.
  const timerEl = doc.getElementById('timer');
  const pill = timerEl ? focusPillView(timerEl) : null;
  // One record of facts and one placing function, kept across frames.
  const pillFacts: FocusPillFacts = {
    session: null,
    now: 0,
    call: false,
    dnd: false,
    away: false,
    tucked: false,
    menuOpen: false,
    bubble: false,
    small: false,
    over: false,
    picture: null,
  };
  const placePill = (width: number) =>
    focusPillPlace({
      pageWidth: win.innerWidth,
      petX: win.innerWidth / 2 + placement.shift + viewNow().shift,
      width,
      ph: footprint(cfg.size).ph,
      headLine: headLine(cfg.look.head, cfg.look.ears),
      duck: S.now.duck,
      lift: placement.lift,
      viewLift: viewNow().lift,
      small: behaviour.ui.small,
    });
  const showPill = () => {
    if (!pill) return;
    const f = pillFacts;
    f.session = S.focus;
    f.now = clock.now();
    f.call = S.call;
    f.dnd = S.dnd;
    f.away = S.away !== null;
    f.tucked = S.tucked;
    f.menuOpen = behaviour.ui.menuOpen;
    f.bubble = behaviour.ui.bubble;
    f.small = behaviour.ui.small;
    f.over = placement.over;
    f.picture = behaviour.picture?.name ?? null;
    pill.update(focusPillModel(f), placePill);
  };

  // The frame loop.
  const frameFacts: FrameFacts = {
    moving: false,
    held: false,
    falling: false,
    over: false,
    directT: 0,
    menuOpen: false,
    visitor: false,
    small: false,
    act: 'idle',
    scene: '',
    typingWanted: false,
    walking: false,
    quirk: false,
    facePicture: null,
    offer: null,
    sealedWhisper: false,
    reduced: false,
    still: 0,
  };
  const portalAt = { x: 0, y: 0 };
  const rateFlags: FrameRateFlags = { dragging: false, slow: false, calm: false, settled: false, typing: false };
  const restFlags: FrameRateFlags = { dragging: false, slow: false, calm: true, settled: true, typing: false };
  // The policy's rate for this pet once its eyes are still too.
  const restingRate = (flags: FrameFlags) => {
    if (flags.calm && flags.settled) return lastRate;
    restFlags.slow = rateFlags.slow;
    return frameRate(cfg, S, restFlags);
  };
  frame = createDeskFrame({
    parked: () => placement.hidden,
    visible: () => doc.visibilityState !== 'hidden',
    noticeOnly: () => placement.noticeOnly,
    showNotes: () => interaction.waiting.showNotes(),
    tickPlacement: (dt, hz) => placement.tick(dt, hz),
    step: (time, dt) => {
      steps++;
      frameLog?.push(time);
      watched = false;
      const moving = petStep(behaviour, dt, time / 1000);
      markCostume();
      showPill();
      layout();
      const v = viewNow();
      portalAt.x = win.innerWidth / 2 + placement.shift + v.shift;
      portalAt.y = Math.round(S.now.duck * footprint(cfg.size).ph - placement.lift) - v.lift;
      pageLayout?.drawPortal(portalAt);
      return moving;
    },
    hiddenPet: () => S.tucked || placement.ghost,
    facts: (moving) => {
      // One record, refilled each frame: the loop allocates nothing it can keep.
      const f = frameFacts;
      f.moving = moving;
      f.held = placement.held;
      f.falling = placement.falling;
      f.over = placement.over;
      f.directT = S.directT;
      f.menuOpen = behaviour.ui.menuOpen;
      f.visitor = guest > 0;
      f.small = behaviour.ui.small;
      f.act = S.act;
      f.scene = behaviour.life.scene;
      f.typingWanted = S.want.type > 0;
      f.walking = S.walk !== 0;
      f.quirk = S.quirk !== null;
      f.facePicture = behaviour.picture?.name ?? null;
      f.offer = S.offer?.kind ?? null;
      f.sealedWhisper = false;
      f.reduced = reduced();
      f.still = S.still;
      return f;
    },
    rate: (flags) => {
      lastFlags = flags;
      rateFlags.dragging = flags.dragging;
      rateFlags.calm = flags.calm;
      rateFlags.settled = flags.settled;
      rateFlags.typing = flags.typing;
      rateFlags.slow = isSlowRenderer(renderer);
      lastRate = frameRate(cfg, S, rateFlags);
      // At rest the breathing, the tail's sway and the heart's glow take a new
      // value every other frame of the resting rate, all in the same frame:
      // the same motions with half the frames to draw. They keep that beat
      // while only the eyes move (a glance, a blink), which draws at a higher
      // rate but need not carry the slow motions into each of its frames.
      behaviour.ambientHz = flags.resting ? restingRate(flags) / 2 : 0;
      return lastRate;
    },
    lite: () => cfg.lite,
    unchanged: () => {
      watched = true;
      return !drawnScene.differs(scene, camera, screenHeight());
    },
    render,
  });
  // Frame time runs ahead of the scheduler's clock by the time `advance` has run through.
  let advanced = 0;
  let frameMs = 0;
  const sched = createFrameScheduler((t, dt) => {
    const t0 = performance.now();
    try {
      return frame!.frame(t + advanced, dt);
    } finally {
      frameMs = performance.now() - t0;
    }
  });
  scheduler = sched;
  placement.onInput = wake;
  const visibility = () => {
    sched.pause();
    frame?.markRenderDue();
    wake();
  };
  placement.onVisibilityChange = visibility;
  doc.addEventListener('visibilitychange', visibility);
  win.addEventListener('resize', () => {
    layoutKey.fill(NaN);
    frame?.markRenderDue();
    wake();
  });
  if (placement instanceof HostPlacement) {
    placement.onFootprint = () => sizeCanvas();
    placement.onNoticeOnly = (on) => {
      if (on) root.dataset['noticeOnly'] = '';
      else delete root.dataset['noticeOnly'];
    };
  }
  performance.mark('desk:loop');
  sched.wake();

  return {
    placement,
    behaviour,
    get renderer() {
      return renderer;
    },
    scheduler: sched,
    interaction,
    senses,
    menu,
    rhythm,
    layout: deskLayout,
    pet: () => pet,
    cfg: () => cfg,
    checkConfig,
    get rebuilds() {
      return rebuilds;
    },
    get renders() {
      return renders;
    },
    get spriteFrames() {
      return spriteFrames;
    },
    get redrawReason() {
      return drawnScene.why;
    },
    get explainRedraws() {
      return drawnScene.explain;
    },
    set explainRedraws(on: boolean) {
      drawnScene.explain = on;
    },
    get steps() {
      return steps;
    },
    get firstDrawnAt() {
      return firstDrawnAt;
    },
    get firstRenderMs() {
      return firstRenderMs;
    },
    get renderMs() {
      return renderMs;
    },
    get rate() {
      return lastRate;
    },
    get flags() {
      return lastFlags;
    },
    advance(seconds) {
      const start = performance.now() + advanced;
      const drawn0 = renders;
      let drawMs = 0;
      let frames = 0;
      for (let at = 0; at < seconds * 1000; at += MAX_DT * 1000) {
        const before = renders;
        frame!.frame(start + at, MAX_DT);
        if (renders !== before) drawMs += renderMs;
        frames++;
      }
      advanced += seconds * 1000;
      return { frames, drawn: renders - drawn0, drawMs };
    },
    recordFrames() {
      const log: number[] = [];
      frameLog = log;
      return () => {
        if (frameLog === log) frameLog = null;
        return log;
      };
    },
    get frameMs() {
      return frameMs;
    },
  };
}
