// DOM-free. The pet's placement inside the host. The page moves and sizes its
// own window: the host never moves it. Positions sent to the host are physical
// desktop pixels; everything the rest of the page sees is logical pixels. The
// placement holds the pet's motion (held, falling, perched) and composes the
// pieces that do the rest: the window mover, the monitor watch, the cursor
// and click-through keeper, the sense poll and the full-screen parking.
import type { Clock, WindowOps } from '../../shared';
import type { DeskTimers } from '../timers';
import { REACH, type Footprint } from './footprint';
import { CursorKeeper } from './cursorKeeper';
import { bounce, fallStep, follow, Grip } from './drag';
import { FullScreen } from './fullScreen';
import { MonitorWatch } from './monitorWatch';
import { landsOn, perchHolds } from './perch';
import {
  PlacementState,
  type PetPlacement,
  type SenseReading,
  type SenseSwitches,
  type SenseWindow,
  type Workspace,
} from './petPlacement';
import { foregroundMoved, SensePoller } from './sensePoll';
import { WindowMover } from './windowMover';

export interface HostPlacementOptions {
  win: WindowOps;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  clock: Clock;
  timers: DeskTimers;
  size: number;
  corner: 'left' | 'right';
  senses: SenseSwitches;
}

/** How far beyond a monitor's edge another monitor must begin to count as its neighbour (physical px). */
const NEIGHBOUR_PX = 20;

export class HostPlacement extends PlacementState implements PetPlacement {
  /** Notice-only mode switched on or off (the page marks its root). */
  onNoticeOnly: ((on: boolean) => void) | null = null;
  /** Every sense answer, after full-screen handling. */
  onSense: ((reading: SenseReading) => void) | null = null;
  /** The window got a new footprint (the page re-sizes its canvas). */
  onFootprint: ((fp: Footprint) => void) | null = null;
  /** A drag that left the monitor's horizontal extent; lasts until the drag ends. */
  crossing = false;
  /** The window the pet stands on, as last reported. */
  perch: SenseWindow | null = null;

  /** The window's size and position. */
  readonly window: WindowMover;
  /** The monitors and the bounds on the window's own. */
  readonly monitors: MonitorWatch;
  /** The cursor and the window's click-through. */
  readonly pointer: CursorKeeper;
  /** The host's `sense` poll. */
  readonly sensePoll: SensePoller;
  /** Parking for a full-screen program. */
  readonly fullScreen: FullScreen;

  private readonly options: HostPlacementOptions;
  /** Where the pet stood when pressed, to put it back after a tap (none when pressed mid-fall). */
  private readonly grip = new Grip<{ x: number; y: number; perch: SenseWindow | null }>();
  /** A fall carried the pet past its monitor's edge toward a neighbour: the window follows unclamped. */
  private flying = false;

  constructor(options: HostPlacementOptions) {
    super();
    this.options = options;
    this.useWindows = options.senses.windows;
    this.hideOnFull = options.senses.fullscreen;
    const { win, timers } = options;
    this.window = new WindowMover({
      win,
      size: options.size,
      menuArea: () => this.monitors.menuArea(),
      sized: (fp) => this.onFootprint?.(fp),
      settle: () => this.settle(),
    });
    this.pointer = new CursorKeeper({ win, window: this.window, state: this });
    this.monitors = new MonitorWatch({
      win,
      timers,
      window: this.window,
      cursor: () => this.pointer.seen(),
      busy: () => this.held || this.falling,
      moved: () => {
        this.clampX();
        if (!this.perched) this.y = this.monitors.bounds.floor;
        return this.position();
      },
    });
    this.sensePoll = new SensePoller({
      invoke: options.invoke,
      timers,
      senses: options.senses,
      state: this,
      perch: () => (this.perched && this.perch ? this.perch.id : null),
      answer: (reading, perch) => this.takeSense(reading, perch),
    });
    this.fullScreen = new FullScreen({
      clock: options.clock,
      state: this,
      noticeOnly: (on) => this.onNoticeOnly?.(on),
      parked: (hidden) => this.parked(hidden),
    });
  }

  /** Window position the pet would have, physical px. */
  get x(): number {
    return this.window.x;
  }
  set x(x: number) {
    this.window.x = x;
  }
  get y(): number {
    return this.window.y;
  }
  set y(y: number) {
    this.window.y = y;
  }

  /** First placement: size, monitors, home corner, then show. */
  async start(): Promise<void> {
    const w = this.window;
    // The window's first size and the list of monitors are independent asks
    // of the host: both go at once, and the window is shown a round trip sooner.
    await Promise.all([w.first(), this.monitors.refresh()]);
    await this.monitors.choose();
    const b = this.monitors.bounds;
    this.x = this.options.corner === 'right' ? b.r + w.edgeMargin - 20 * w.scale : b.l - w.edgeMargin + 20 * w.scale;
    this.y = b.floor;
    await this.position();
    await this.options.win.show().catch(() => undefined);
    // Until the first frame has looked at the cursor, the window lets every click through.
    await this.pointer.start();
    this.monitors.start();
    this.sensePoll.start();
  }

  /** Stops the timers (tests and page teardown). */
  stop(): void {
    this.sensePoll.stop();
    this.monitors.stop();
  }

  tick(dt: number, pollHz: number): void {
    this.pointer.poll(dt, pollHz);
    this.sensePoll.tick(dt);
    if (this.held) this.heldTick(dt);
    else if (this.falling) this.fallTick(dt);
    this.pointer.relate();
    if (!this.held && !this.falling) this.pointer.keep();
  }

  pageToDesktop(x: number, y: number): { x: number; y: number } {
    return this.window.pageToDesktop(x, y);
  }

  desktopToPage(x: number, y: number): { x: number; y: number } {
    return this.window.desktopToPage(x, y);
  }

  grab(): void {
    this.grip.take(this, { x: this.x, y: this.y, perch: this.perched ? this.perch : null }, { x: this.abs.x - this.x, y: this.abs.y - this.y });
    this.crossing = false;
    this.flying = false;
    this.perched = false;
    this.perch = null;
  }

  release(tap: boolean): void {
    if (!this.held) return;
    const r = this.grip.letGo(this, tap);
    if (r) {
      this.x = r.x;
      this.y = r.y;
      this.perch = r.perch;
      this.perched = r.perch !== null;
      void this.position();
      return;
    }
    this.falling = true;
    void this.monitors.choose();
  }

  walk(dx: number, beyond = 0): boolean {
    const [lo, hi] = this.range(this.perched ? 0 : beyond);
    if (hi < lo) return false;
    this.x = Math.min(Math.max(this.x + dx * this.window.scale, lo), hi);
    void this.position();
    return this.x > lo && this.x < hi;
  }

  where(): { x: number; lo: number; hi: number } {
    const [lo, hi] = this.range(0);
    const { winW, scale } = this.window;
    const half = winW / 2;
    return { x: (this.x + half) / scale, lo: (lo + half) / scale, hi: (hi + half) / scale };
  }

  workspace(): Workspace {
    const b = this.monitors.bounds;
    const { winW, winH, scale: d } = this.window;
    const left = b.l / d;
    const right = (b.r + winW) / d;
    const top = b.top / d;
    const bottom = (b.floor + winH) / d;
    const fg = this.sense.fg;
    let active: Workspace['active'] = null;
    if (fg && fg.r > b.l && fg.l < b.r + winW && fg.b > b.top && fg.t < b.floor + winH) {
      active = {
        id: fg.id,
        petActive: fg.petActive === true,
        l: fg.l / d,
        r: fg.r / d,
        t: fg.t / d,
        b: fg.b / d,
        caret: fg.caret ? [fg.caret[0] / d, fg.caret[1] / d] : null,
      };
    }
    return { left, right, top, bottom, active };
  }

  dock(x: number): void {
    this.perched = false;
    this.perch = null;
    this.falling = false;
    this.vx = 0;
    const [lo, hi] = this.range(0);
    this.x = Math.min(Math.max(x * this.window.scale - this.window.winW / 2, lo), Math.max(lo, hi));
    this.y = this.monitors.bounds.floor;
    void this.position();
  }

  resize(size: number): Promise<void> {
    return this.window.resize(size);
  }

  widen(guest: number): Promise<void> {
    return this.window.widen(guest);
  }

  menuSpace(side: number): Promise<void> {
    return this.window.menuSpace(side);
  }

  setSenses(senses: SenseSwitches): void {
    this.sensePoll.setSwitches(senses);
    this.useWindows = senses.windows;
    this.hideOnFull = senses.fullscreen;
    const s = { ...this.sense };
    if (!senses.music) s.audio = 0;
    if (!senses.calls) s.mic = false;
    if (!senses.windows) {
      s.fg = null;
      s.perch = null;
    }
    this.sense = s;
    // Without window sensing the perch can no longer be followed: the pet gets down.
    if (!senses.windows && this.perched && !this.held && !this.falling) this.slip();
  }

  shouldHide(full: boolean): void {
    this.fullScreen.shouldHide(full);
  }

  openNotice(): void {
    this.fullScreen.openNotice();
  }

  openEditor(page: string | null): void {
    this.options.invoke('open_editor', { page }).catch(() => undefined);
  }

  /**
   * With each sense answer: the pet slips when its window is gone, its top
   * edge moved, the pet is no longer over it, or another window in front
   * covers the pet's feet.
   */
  checkPerch(reading: SenseReading): void {
    if (!this.perched || !this.perch || this.held || this.falling) return;
    if (!perchHolds(this.perch, reading, this.window)) {
      this.slip();
      return;
    }
    this.perch = { ...reading.perch! };
  }

  /** Sends the window position when it moved by a whole pixel. */
  position(): Promise<void> {
    const b = this.monitors.bounds;
    if (!this.held) this.crossing = this.falling && this.flying;
    else {
      const cursor = this.pointer.seen();
      if (cursor && (cursor.x < b.ml || cursor.x >= b.mr)) this.crossing = true;
    }
    const sending = this.window.send(b, this.crossing, this.hidden);
    this.shift = this.window.shift;
    return sending;
  }

  // ---- internals ----

  private takeSense(reading: SenseReading, perch: number | null): void {
    const before = this.sense.fg;
    const hiding = this.hidden || this.noticeOnly;
    this.sense = reading;
    this.shouldHide(reading.full);
    // An answer to a question asked before the pet landed says nothing about its perch.
    if (perch !== null && perch === this.perch?.id) this.checkPerch(reading);
    this.onSense?.(reading);
    // A switch of window or a moved caret may move the pet: a sleeping loop must see it.
    if (hiding === (this.hidden || this.noticeOnly) && foregroundMoved(before, reading.fg)) this.onInput?.();
  }

  /** Held: the window follows the cursor keeping the grab offset; velocities are smoothed. */
  private heldTick(dt: number): void {
    const nx = this.abs.x - this.grip.off.x;
    const ny = this.abs.y - this.grip.off.y;
    follow(this, nx - this.x, ny - this.y, dt, this.window.scale);
    this.x = nx;
    this.y = ny;
    void this.position();
  }

  /** Free fall: gravity, bounces off outer screen edges, monitor changes, perching and landing. */
  private fallTick(dt: number): void {
    const w = this.window;
    const prevBottom = this.y + w.winH;
    const move = fallStep(this, dt, w.scale);
    this.x += move.dx;
    this.y += move.dy;
    const centre = w.centre();
    this.monitors.passInto(centre, () => this.falling);
    const b = this.monitors.bounds;
    const leftOpen = this.monitors.covers({ x: b.ml - NEIGHBOUR_PX, y: centre.y });
    const rightOpen = this.monitors.covers({ x: b.mr - 1 + NEIGHBOUR_PX, y: centre.y });
    const lo = b.l - w.edgeMargin;
    const hi = b.r + w.edgeMargin;
    if (this.x < lo && !leftOpen) {
      this.x = lo;
      bounce(this);
    } else if (this.x > hi && !rightOpen) {
      this.x = hi;
      bounce(this);
    }
    this.flying = this.x < lo || this.x > hi;

    const fg = this.useWindows ? this.sense.fg : null;
    if (fg && this.vy > 0 && landsOn(fg, w, prevBottom, b)) {
      this.y = fg.t + w.sink - w.winH;
      this.perch = { ...fg };
      this.perched = true;
      this.land();
      return;
    }
    if (this.y >= b.floor) {
      this.y = b.floor;
      this.land();
      void this.monitors.choose().then(() => {
        if (!this.perched && !this.held && !this.falling) {
          this.y = this.monitors.bounds.floor;
          this.clampX();
          void this.position();
        }
      });
      return;
    }
    void this.position();
  }

  private land(): void {
    this.falling = false;
    this.flying = false;
    const impact = this.vy / this.window.scale;
    this.vx = 0;
    this.vy = 0;
    void this.position();
    this.onLand?.(impact, this.perched);
  }

  private slip(): void {
    this.perched = false;
    this.perch = null;
    this.falling = true;
    this.vx = 0;
    this.vy = 0;
    this.onSlip?.();
    // The fall starts between frames (with a sense answer): the loop may be resting.
    this.onInput?.();
  }

  /** Parked or back: nothing of the parked window may catch a click; back, it stands on its monitor again. */
  private parked(hidden: boolean): void {
    if (hidden) this.pointer.park();
    const after = hidden ? Promise.resolve() : this.monitors.choose();
    void after.then(() => {
      if (!this.hidden && !this.perched && !this.held && !this.falling) this.y = this.monitors.bounds.floor;
      return this.position();
    });
    this.onVisibilityChange?.();
  }

  /** After a resize: onto the monitor under the window, within its edges, and on its floor unless perched or moving. */
  private async settle(): Promise<void> {
    await this.monitors.choose();
    const b = this.monitors.bounds;
    const u = this.window.edgeMargin;
    this.x = Math.min(Math.max(this.x, b.l - u), b.r + u);
    if (!this.perched && !this.held && !this.falling) this.y = b.floor;
    await this.position();
  }

  /** Keeps the window x within the monitor's edges widened by the edge margin. */
  private clampX(): void {
    const b = this.monitors.bounds;
    const lo = b.l - this.window.edgeMargin;
    this.x = Math.min(Math.max(this.x, lo), Math.max(lo, b.r + this.window.edgeMargin));
  }

  /** Window x range for the pet, physical px. */
  private range(beyond: number): [number, number] {
    const b = this.monitors.bounds;
    const { edgeMargin: u, scale, winW, petW } = this.window;
    let lo = b.l - u - beyond * scale;
    let hi = b.r + u + beyond * scale;
    if (this.perched && this.perch) {
      const half = winW / 2;
      lo = Math.max(b.l - u, this.perch.l + REACH * petW - half);
      hi = Math.min(b.r + u, this.perch.r - REACH * petW - half);
    }
    return [lo, hi];
  }
}
