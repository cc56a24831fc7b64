// The pet window's page: boots in a fixed order (configuration and records,
// renderer and scene, rig, placement, then the frame loop) and keeps the pet in
// step with what the editor writes into the shared storage. Each part is
// installed by its own module; this file only puts them in that order.
import { hostBridge, pageStorage, systemClock, systemRandom, type Clock, type PetConfig, type RandomSource, type StorageLike } from '../shared';
import type { FrameScheduler, Renderer } from '../render';
import { fetchWeather, readWeatherPlace } from '../weather';
import type { Pet } from '../pet3d';
import type { Behaviour } from './behaviour/behaviour';
import { installBehaviour } from './behaviour/installBehaviour';
import { installDrawing, type Drawing } from './frame/installDrawing';
import { installFrameLoop, type FrameLoop } from './frame/installFrameLoop';
import { installRig, type DeskRig } from './frame/installRig';
import type { FrameFlags } from './frame/flags';
import { closePlayStrip, installInteraction, type Interaction } from './interaction/installInteraction';
import type { DeskLayout } from './layout/deskLayout';
import { installCanvasLayout } from './layout/installCanvasLayout';
import { installLayout } from './layout/installLayout';
import { menuAnchors } from './menu/anchors';
import { installMenu, type DeskMenu } from './menu/installMenu';
import type { PetPlacement } from './placement/petPlacement';
import { installPlacement, watchHostPlacement } from './placement/installPlacement';
import { installPartnerDesk, type PartnerDesk } from './partner/desk';
import { createPartnerStage } from './partner/stage';
import { installRhythm, type Rhythm } from './rhythm/dailyClock';
import { platformBattery } from './senses/battery';
import { createSkyNotes, skyNoteShowing } from './sky/skyNotes';
import type { PartnerStage } from '../link';
import { installFocusPill } from './senses/installFocusPill';
import { installSenses, type DeskSenses } from './senses/installSenses';
import { installStorage } from './storage/installStorage';
import { loadDeskRecords } from './storage/records';
import { deskSurface } from './surface';
import { installPreview } from './preview/installPreview';
import { installVisits } from './visits/installVisits';
import { createVisits, type Visits } from './visits/visits';
import { systemTimers, type DeskTimers } from './timers';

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
  /** The partner's moments on the desk, and the stage the partner side plays them on. */
  readonly partner: { desk: PartnerDesk; stage: PartnerStage };
  /** The daily clock: greetings, wind-down, chime, nudges, check-ins and gift letters; `goodNight` for the menu. */
  readonly rhythm: Rhythm;
  /** Which corner the pet keeps and how (full, small, hidden), summons and the corner portal. */
  readonly layout: DeskLayout;
  /** The partner's pet on this desk and this pet's own visits. */
  readonly visits: Visits;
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

  // Configuration, records and the pet's memory; reduced motion, the owner's choice or the system's.
  const records = loadDeskRecords(store, clock, timers, win);
  const { cfg, reduced, saveState } = records;
  performance.mark('desk:records');
  const surface = deskSurface();
  const wake = () => surface.wake();

  // The window's placement asks the host for its monitors and shows the
  // window while the page makes its renderer and rig: the answers come back
  // over the bridge meanwhile.
  const placing = installPlacement(bridge, win, cfg(), clock, timers);
  // Renderer, scene, camera and lights; the root's marks, the canvas's size and the rig.
  const drawing = await installDrawing({
    doc, cfg, surface, timers, pet: () => rig.pet(),
    fellBack: (canvas) => {
      loop.listen(canvas);
      interaction.attach(canvas);
      drawing.size();
      // The rig's face canvases suit the tier they were made for.
      rig.rebuild();
    },
  });
  const rig = installRig({
    root, cfg, reduced, clock, st: records.st, drawing, surface,
    leaving: () => behaviour.life.stop(),
    // A new rig starts bare: it takes up again what the offer showed and the partner's mood,
    // wears what the moment calls for at once and gives a small squash.
    rebuilt: () => {
      interaction.offers.restore();
      behaviour.partner.chest();
      S.wearIn = 0;
      S.squashVelocity = 3;
    },
  });

  // The live pet and its placement; the window is shown once it stands where it belongs.
  const placement = await placing;
  performance.mark('desk:placed');
  const behaviour = installBehaviour(records, placement, clock, random, rig.pet);
  const S = behaviour.state;
  surface.small = () => behaviour.ui.small;
  const partAt = (x: number, y: number) => rig.pet().touch.at(x, y);
  const canvasLayout = installCanvasLayout({ doc, b: behaviour, placement, cfg, canvas: () => drawing.canvas, surface, partAt });

  // Touch, bubbles, chirps, offers and the waiting button.
  const clearFx = () => rig.pet().clearFx();
  const interaction = installInteraction({ doc, b: behaviour, placement, canvas: () => drawing.canvas, cfg, store, saveState, partAt, clearFx, surface });
  const closeStrip = () => closePlayStrip(interaction, behaviour);

  // The desk layout: which corner, full, small or hidden, and the corner portal.
  const pageLayout = installLayout({
    doc, b: behaviour, placement, cfg, host: bridge !== null, canvas: () => drawing.canvas, reduced, interaction, surface,
    simplified: () => drawing.renderer.simplified === true,
    resized: () => drawing.size(),
  });
  surface.view = () => pageLayout.layout.view;

  // Home: where the pet first stood.
  if (records.mem.home() === null) records.mem.setHome(Math.round(placement.where().x));
  // Back to the configured corner: the desk layout takes it from there.
  const goHome = () => {
    behaviour.desk.home();
    surface.relayout();
    surface.renderDue();
  };
  // A summon from the menu or the editor counts as a touch.
  const summon = (seconds: number) => {
    behaviour.desk.summon(seconds);
    S.touchAt = clock.now();
  };

  const senses = installSenses(behaviour, {
    store,
    seams: {
      home: goHome, wake, putAway: () => interaction.offers.putAway(), closeStrip, recheckWaiting: () => interaction.waiting.recheck(),
      endVisitor: () => createVisits(behaviour).guest.leave(),
    },
    battery: platformBattery(win.navigator),
    weather: { readPlace: () => readWeatherPlace(store), fetch: (place, signal) => fetchWeather(place, signal) },
  });
  const menu = installMenu({
    doc, b: behaviour, interaction, placement, cfg, saveState, store, senses, goHome, summon, wake,
    ...menuAnchors(win, behaviour, placement, cfg, () => drawing.canvas, surface),
    focusPet: () => drawing.canvas.focus(),
    inHost: bridge !== null,
    goodNight: () => rhythm.goodNight(),
  });
  const visits = installVisits({
    doc, b: behaviour, placement, cfg, reduced, drawing, surface, timers,
    closeMenu: () => {
      menu?.view.close();
      closeStrip();
    },
  });
  // The editor's previews on the desk: a sky note, a visit of Mint, the shared jar.
  installPreview({
    win, b: behaviour, visits, wake, closeStrip,
    askingWithoutDrawing: () => interaction.speech.shown && interaction.speech.asking && doc.getElementById('bubble')?.classList.contains('sky') !== true,
    standalone: bridge === null,
    pageWidth: () => win.innerWidth,
    dock: (x) => placement.dock(x),
  });
  const skyNotes = createSkyNotes(behaviour);
  const partnerDesk = installPartnerDesk(behaviour, {
    speech: interaction.speech, offers: interaction.offers, waiting: interaction.waiting, names: cfg, wake, summon,
    visible: () => doc.visibilityState !== 'hidden',
    openEditor: (route) => placement.openEditor(route),
    openMenu: () => interaction.menu.open?.(),
    playSky: (trace, note) => skyNotes.play(trace, note),
    skyShowing: () => skyNoteShowing(behaviour),
    endSky: () => interaction.speech.hush(),
  });
  const checkConfig = installStorage({
    win, records, clock, timers, drawing, rig, placement, senses, menu, interaction, goHome, summon, wake,
    partnerAway: () => partnerDesk.putAwayPartner(),
    paused: () => behaviour.partner.paused(),
  });
  senses.watchBattery();
  const { offers, speech, planOffers } = interaction;
  const rhythm = installRhythm(behaviour, { cfg, offers, speech, saveState, offerFirstTask: () => planOffers.offerFirstTask() });
  rhythm.seams.movedAsideAt = () => S.wayAt;
  // Leaving the window ends a summon: the owner went back to work.
  if (bridge) win.addEventListener('blur', () => behaviour.desk.release());
  const showPill = installFocusPill(doc, behaviour, placement, cfg, clock, surface);

  // The frame loop; after each step the costume mark, the focus pill, the canvas layout and the portal.
  const loop = installFrameLoop({
    doc, b: behaviour, placement, cfg, reduced, drawing, interaction, surface,
    afterStep: () => {
      rig.markCostume();
      showPill();
      canvasLayout.update();
      pageLayout.drawPortal(canvasLayout.portalAt());
    },
  });
  loop.listen(drawing.canvas);
  watchHostPlacement(placement, root, () => drawing.size());
  performance.mark('desk:loop');
  loop.start();

  const partner = { desk: partnerDesk, stage: createPartnerStage(behaviour) };
  return deskHandle({ placement, behaviour, interaction, senses, menu, rhythm, partner, layout: pageLayout.layout, visits, cfg, checkConfig }, drawing, rig, loop);
}

/** The page as tests, benchmarks and a look into a running pet see it. */
function deskHandle(
  parts: Pick<DeskPage, 'placement' | 'behaviour' | 'interaction' | 'senses' | 'menu' | 'rhythm' | 'partner' | 'layout' | 'visits' | 'cfg' | 'checkConfig'>,
  drawing: Drawing,
  rig: DeskRig,
  loop: FrameLoop,
): DeskPage {
  return {
    ...parts,
    get renderer() {
      return drawing.renderer;
    },
    scheduler: loop.scheduler,
    pet: () => rig.pet(),
    get rebuilds() {
      return rig.rebuilds;
    },
    get renders() {
      return drawing.renders;
    },
    get spriteFrames() {
      return drawing.spriteFrames;
    },
    get redrawReason() {
      return drawing.watch.why;
    },
    get explainRedraws() {
      return drawing.watch.explain;
    },
    set explainRedraws(on: boolean) {
      drawing.watch.explain = on;
    },
    get steps() {
      return loop.steps;
    },
    get firstDrawnAt() {
      return drawing.firstDrawnAt;
    },
    get firstRenderMs() {
      return drawing.firstRenderMs;
    },
    get renderMs() {
      return drawing.renderMs;
    },
    get rate() {
      return loop.rate;
    },
    get flags() {
      return loop.flags;
    },
    advance: (seconds) => loop.advance(seconds),
    recordFrames: () => loop.recordFrames(),
    get frameMs() {
      return loop.frameMs;
    },
  };
}
