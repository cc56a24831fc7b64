// What the frame callback asks each frame of the live pet: the facts for how
// busy it is, and the frame-rate policy's rate for the flags made of them.
import type { PetConfig } from '../../shared';
import { frameRate, isSlowRenderer, type FrameRateFlags, type Renderer } from '../../render';
import type { Behaviour } from '../behaviour/types';
import type { PetPlacement } from '../placement/petPlacement';
import type { DeskSurface } from '../surface';
import type { FrameFacts, FrameFlags } from './flags';
import { restBeatHz } from './restBeat';

/** The facts of this frame; one record, refilled each frame: the loop allocates nothing it can keep. */
export function frameFactsOf(b: Behaviour, placement: PetPlacement, surface: DeskSurface, reduced: () => boolean): (moving: boolean) => FrameFacts {
  const S = b.state;
  const f: FrameFacts = {
    moving: false,
    restless: true,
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
  return (moving) => {
    f.moving = moving;
    f.restless = b.restless;
    f.held = placement.held;
    f.falling = placement.falling;
    f.over = placement.over;
    f.directT = S.directT;
    f.menuOpen = b.ui.menuOpen;
    f.visitor = surface.guest > 0;
    f.small = b.ui.small;
    f.act = S.act;
    f.scene = b.life.scene;
    f.typingWanted = S.want.type > 0;
    f.walking = S.walk !== 0;
    f.quirk = S.quirk !== null;
    f.facePicture = b.picture?.name ?? null;
    f.offer = S.offer?.kind ?? null;
    f.sealedWhisper = false;
    f.reduced = reduced();
    f.still = S.still;
    return f;
  };
}

export interface RateChooser {
  /** The rate for this frame's flags; also sets the behaviour's ambient beat. */
  rate(flags: FrameFlags): number;
  readonly last: number;
  readonly flags: FrameFlags | null;
}

export function rateChooser(b: Behaviour, cfg: () => PetConfig, renderer: () => Renderer): RateChooser {
  const S = b.state;
  let lastRate = 0;
  let lastFlags: FrameFlags | null = null;
  const rateFlags: FrameRateFlags = { dragging: false, slow: false, calm: false, settled: false, typing: false };
  return {
    rate(flags) {
      lastFlags = flags;
      rateFlags.dragging = flags.dragging;
      rateFlags.calm = flags.calm;
      rateFlags.settled = flags.settled;
      rateFlags.typing = flags.typing;
      rateFlags.slow = isSlowRenderer(renderer());
      lastRate = frameRate(cfg(), S, rateFlags);
      // At rest the breathing, the tail's sway and the heart's glow take a
      // new value on the rest beat, all in the same frame, and the frame loop
      // draws them there. They keep that beat while only the eyes move (a
      // glance, a blink), which draws at the frame rate but need not carry
      // the slow motions into each of its frames.
      b.ambientHz = restBeatHz(flags, S.act);
      return lastRate;
    },
    get last() {
      return lastRate;
    },
    get flags() {
      return lastFlags;
    },
  };
}
