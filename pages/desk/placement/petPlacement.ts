// The placement record shared by everything on the desk page: where the pet
// stands, what the cursor does relative to it, and the operations that move
// the window. Inside the host it is `HostPlacement`; in a plain browser tab
// the page itself is the desk (`StandalonePlacement`).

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

export interface PetPlacement {
  cursor: { x: number; y: number };
  abs: { x: number; y: number };
  held: boolean;
  falling: boolean;
  vx: number;
  over: boolean;
  perched: boolean;
  hidden: boolean;
  noticeOnly: boolean;
  sense: SenseReading;
  senseMs: number;
  useWindows: boolean;
  hideOnFull: boolean;
  shift: number;
  lift: number;
  ghost: boolean;
  nearControl: boolean;
  /** Hit test, cursor relative to the pet's centre (logical px, y down). */
  hit: ((x: number, y: number) => boolean) | null;
  zones: (() => Zone[]) | null;
  onInput: (() => void) | null;
  onVisibilityChange: (() => void) | null;
  hasNotice: (() => boolean) | null;
  usingNotice: (() => boolean) | null;

  tick(dt: number, pollHz: number): void;
  grab(): void;
  release(tap: boolean): void;
  onLand: ((speed: number, perched: boolean) => void) | null;
  onSlip: (() => void) | null;
  walk(dx: number, beyond?: number): boolean;
  where(): { x: number; lo: number; hi: number };
  workspace(): Workspace;
  dock(x: number): void;
  resize(size: number): Promise<void>;
  widen(guest: number): Promise<void>;
  menuSpace(side: number): Promise<void>;
  setSenses(senses: SenseSwitches & { fullscreen: boolean }): void;
  shouldHide(full: boolean): void;
  openNotice(): void;
  openEditor(page: string | null): void;
}
