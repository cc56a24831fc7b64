// DOM-free. The placement record shared by everything on the desk page: where
// the pet stands, what the cursor does relative to it, and the operations that
// move the window. Inside the host it is `HostPlacement`; in a plain browser
// tab the page itself is the desk (`StandalonePlacement`). Both, and the
// behaviour's test fakes, extend `PlacementState`, so its fields are written
// here once.

export interface SenseWindow {
  id: number;
  l: number;
  t: number;
  r: number;
  b: number;
  max?: boolean;
  caret?: [number, number];
  petActive?: boolean;
}

/** One answer of the host's `sense` command. */
export interface SenseReading {
  audio: number;
  full: boolean;
  fg: SenseWindow | null;
  perch: SenseWindow | null;
  mic: boolean;
}

export interface SenseSwitches {
  music: boolean;
  calls: boolean;
  windows: boolean;
  fullscreen: boolean;
}

export const EMPTY_SENSE: Readonly<SenseReading> = Object.freeze({
  audio: 0,
  full: false,
  fg: null,
  perch: null,
  mic: false,
});

export interface Workspace {
  left: number;
  right: number;
  top: number;
  bottom: number;
  active: {
    id: number;
    petActive: boolean;
    l: number;
    r: number;
    t: number;
    b: number;
    caret: [number, number] | null;
  } | null;
}

/** A page control rectangle in page px. */
export interface Zone {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** How far from a page control the cursor counts as near it (logical px). */
export const CONTROL_MARGIN = 22;

/**
 * The placement record's fields at their resting values (all logical px
 * unless said).
 */
export class PlacementState {
  /** The cursor relative to the pet's centre (y down). */
  cursor = { x: 0, y: 0 };
  /** The cursor on the desktop (inside the host physical px; in a tab the page's px). */
  abs = { x: 0, y: 0 };
  held = false;
  falling = false;
  /** Horizontal velocity while held or falling (logical px/s). */
  vx = 0;
  /** Vertical velocity while held or falling (the placement's own px/s, downward positive). */
  vy = 0;
  /** The cursor is over the pet. */
  over = false;
  /** The cursor is within the margin of a page control. */
  nearControl = false;
  /** The pet stands on another window's top edge. */
  perched = false;
  /** The window is parked while a full-screen program runs. */
  hidden = false;
  /** Parked but for the waiting button. */
  noticeOnly = false;
  /** The last desktop sense reading. */
  sense: SenseReading = { ...EMPTY_SENSE };
  /** Delay before the next sense poll (ms); the step sets it every frame. */
  senseMs = 300;
  /** The window and full-screen senses as configured. */
  useWindows = true;
  hideOnFull = true;
  /** Offset of the pet's centre from the window's centre. */
  shift = 0;
  /** Height of the pet above the floor (only a browser tab lifts it). */
  lift = 0;
  /** The pet is away visiting: invisible, it catches no clicks. */
  ghost = false;
  /** Hit test, cursor relative to the pet's centre (logical px, y down). */
  hit: ((x: number, y: number) => boolean) | null = null;
  /** The page controls' rectangles, which take clicks wherever the pet is. */
  zones: (() => Zone[]) | null = null;
  /** Something the sleeping frame loop must see happened. */
  onInput: (() => void) | null = null;
  onVisibilityChange: (() => void) | null = null;
  hasNotice: (() => boolean) | null = null;
  usingNotice: (() => boolean) | null = null;
  /** Called when a fall ends (impact speed in logical px/s, whether on a window). */
  onLand: ((speed: number, perched: boolean) => void) | null = null;
  /** Called when the window the pet stood on went away. */
  onSlip: (() => void) | null = null;
}

/** What the pet's step reads and drives of the placement. */
export interface StepPlacement extends PlacementState {
  tick(dt: number, pollHz: number): void;
  /** The owner pressed the pet: it follows the cursor until `release`. */
  grab(): void;
  /** Let go: a tap puts the pet back where it stood, anything else drops it. */
  release(tap: boolean): void;
  walk(dx: number, beyond?: number): boolean;
  where(): { x: number; lo: number; hi: number };
}

/** The whole placement, as the page's features use it. */
export interface PetPlacement extends StepPlacement {
  workspace(): Workspace;
  dock(x: number): void;
  resize(size: number): Promise<void>;
  widen(guest: number): Promise<void>;
  menuSpace(side: number): Promise<void>;
  setSenses(senses: SenseSwitches): void;
  shouldHide(full: boolean): void;
  openNotice(): void;
  openEditor(page: string | null): void;
}
