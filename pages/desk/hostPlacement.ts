// The pet's placement inside the host. The page moves and sizes its own
// window: the host never moves it. Positions sent to the host are physical
// desktop pixels; everything the rest of the page sees is logical pixels.
import { type Monitor, type PhysicalPosition, type WindowOps } from '../shared';
import type { Clock } from '../shared';
import type { DeskTimers } from './timers';
import { bounce, fallStep, follow, Grip } from './drag';
import { footprint, REACH, type Footprint } from './footprint';
import { monitorBounds, OPEN_BOUNDS, workAreaOf, type Bounds } from './monitorBounds';
import {
  EMPTY_SENSE,
  type PetPlacement,
  type SenseReading,
  type SenseSwitches,
  type SenseWindow,
  type Workspace,
  type Zone,
} from './petPlacement';
import { pickMonitor } from './pickMonitor';
import { windowPosition } from './windowPosition';

export interface HostPlacementOptions {
  win: WindowOps;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  clock: Clock;
  timers: DeskTimers;
  size: number;
  corner: 'left' | 'right';
  senses: SenseSwitches;
}

/** How often the monitor list is read again (ms). */
export const MONITOR_REFRESH_MS = 20_000;
/** A parked window only keeps an eye on the full-screen program. */
const PARKED_SENSE_MS = 1000;
/**
 * The frames ask for the senses when due, on their own wake; a timer asks
 * only when no frame came this long after (a parked window or a hidden page
 * runs no frames). Frames are never more than 200 ms apart while they run.
 */
const SENSE_TIMER_SLACK_MS = 250;
/** How far from a page control the cursor counts as near it (logical px). */
const CONTROL_MARGIN = 22;
/** How far beyond a monitor's edge another monitor must begin to count as its neighbour (physical px). */
const NEIGHBOUR_PX = 20;
/** How long the whole pet shows after the waiting button is clicked in full screen. */
const NOTICE_OPEN_MS = 25_000;
const NOTICE_EXTEND_MS = 3_000;

function inside(m: Monitor, p: { x: number; y: number }): boolean {
  return p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y && p.y < m.position.y + m.size.height;
}

function readingOf(value: unknown): SenseReading {
  if (!value || typeof value !== 'object') return { ...EMPTY_SENSE };
  const v = value as Partial<Record<keyof SenseReading, unknown>>;
  const num = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);
  const win = (w: unknown): SenseWindow | null => {
    if (!w || typeof w !== 'object') return null;
    const r = w as Partial<Record<keyof SenseWindow, unknown>>;
    if (!num(r.id) || !num(r.l) || !num(r.t) || !num(r.r) || !num(r.b)) return null;
    const out: SenseWindow = { id: r.id, l: r.l, t: r.t, r: r.r, b: r.b, max: r.max === true, petActive: r.petActive === true };
    const c = r.caret;
    if (Array.isArray(c) && c.length === 2 && num(c[0]) && num(c[1])) out.caret = [c[0], c[1]];
    return out;
  };
  return {
    audio: typeof v.audio === 'number' && Number.isFinite(v.audio) ? v.audio : 0,
    full: v.full === true,
    fg: win(v.fg),
    perch: win(v.perch),
    mic: v.mic === true,
  };
}

/** The foreground window changed, or its caret moved. */
function foregroundMoved(a: SenseWindow | null, b: SenseWindow | null): boolean {
  if ((a?.id ?? null) !== (b?.id ?? null)) return true;
  const ca = a?.caret;
  const cb = b?.caret;
  return (ca === undefined) !== (cb === undefined) || (ca !== undefined && cb !== undefined && (ca[0] !== cb[0] || ca[1] !== cb[1]));
}

export class HostPlacement implements PetPlacement {
  cursor = { x: 0, y: 0 };
  abs = { x: 0, y: 0 };
  held = false;
  falling = false;
  vx = 0;
  over = false;
  perched = false;
  hidden = false;
  noticeOnly = false;
  sense: SenseReading = { ...EMPTY_SENSE };
  senseMs = 300;
  useWindows: boolean;
  hideOnFull: boolean;
  shift = 0;
  readonly lift = 0;
  ghost = false;
  nearControl = false;
  hit: ((x: number, y: number) => boolean) | null = null;
  zones: (() => Zone[]) | null = null;
  onInput: (() => void) | null = null;
  onVisibilityChange: (() => void) | null = null;
  hasNotice: (() => boolean) | null = null;
  usingNotice: (() => boolean) | null = null;
  /** Notice-only mode switched on or off (the page marks its root). */
  onNoticeOnly: ((on: boolean) => void) | null = null;
  /** Every sense answer, after full-screen handling. */
  onSense: ((reading: SenseReading) => void) | null = null;
  /** The window got a new footprint (the page re-sizes its canvas). */
  onFootprint: ((fp: Footprint) => void) | null = null;
  onLand: ((speed: number, perched: boolean) => void) | null = null;
  onSlip: (() => void) | null = null;
  /** Vertical velocity while held or falling (physical px/s, downward positive). */
  vy = 0;

  /** Window position the pet would have, physical px. */
  x = 0;
  y = 0;
  /** Scale factor of the monitor under the window. */
  scale = 1;
  winW = 0;
  winH = 0;
  petW = 0;
  petH = 0;
  /** How deep the pet's feet sink into a window it perches on (physical px). */
  sink = 0;
  /** Edge margin: how far the window may be pushed past the work area. */
  edgeMargin = 0;
  bounds: Bounds = { ...OPEN_BOUNDS };
  monitors: Monitor[] = [];
  /** A drag that left the monitor's horizontal extent; lasts until the drag ends. */
  crossing = false;
  /** The window the pet stands on, as last reported. */
  perch: SenseWindow | null = null;
  /** Logical footprint currently applied. */
  fp: Footprint;

  private readonly options: HostPlacementOptions;
  private switches: SenseSwitches;
  private target: { size: number; guest: number; side: number };
  private applied: { size: number; guest: number; side: number } | null = null;
  private extraW = 0;
  private extraH = 0;
  private sent: PhysicalPosition | null = null;
  private sentAt: PhysicalPosition = { x: 0, y: 0 };
  private chain: Promise<void> = Promise.resolve();
  private ignoring: boolean | null = null;
  private cursorInFlight = false;
  private haveCursor = false;
  private sincePoll = Infinity;
  private noticeEnd = 0;
  private senseGen = 0;
  private senseTimer: unknown = null;
  private senseInFlight = false;
  /** Seconds of frames since the last sense answer, and the wait after it (ms). */
  private sinceSense = 0;
  private senseWait = Infinity;
  private monitorTimer: unknown = null;
  private running = false;
  /** Where the pet stood when pressed, to put it back after a tap (none when pressed mid-fall). */
  private readonly grip = new Grip<{ x: number; y: number; perch: SenseWindow | null }>();
  /** A fall carried the pet past its monitor's edge toward a neighbour: the window follows unclamped. */
  private flying = false;
  private monitorGen = 0;

  constructor(options: HostPlacementOptions) {
    this.options = options;
    this.switches = { ...options.senses };
    this.useWindows = options.senses.windows;
    this.hideOnFull = options.senses.fullscreen;
    this.target = { size: options.size, guest: 0, side: 0 };
    this.fp = footprint(options.size);
  }

  /** First placement: size, monitors, home corner, then show. */
  async start(): Promise<void> {
    await this.chain;
    await this.applyFootprint(true);
    await this.refreshMonitors();
    await this.chooseMonitor();
    const b = this.bounds;
    this.x = this.options.corner === 'right' ? b.r + this.edgeMargin - 20 * this.scale : b.l - this.edgeMargin + 20 * this.scale;
    this.y = b.floor;
    await this.position();
    await this.options.win.show().catch(() => undefined);
    // Until the first frame has looked at the cursor, the window lets every
    // click through: most of it is transparent.
    this.ignoring = true;
    await this.options.win.setIgnoreCursorEvents(true).catch(() => {
      this.ignoring = null;
    });
    this.running = true;
    this.armMonitors();
    this.pollSense();
  }

  /** Stops the timers (tests and page teardown). */
  stop(): void {
    this.running = false;
    if (this.senseTimer !== null) this.options.timers.clearTimeout(this.senseTimer);
    if (this.monitorTimer !== null) this.options.timers.clearTimeout(this.monitorTimer);
    this.senseTimer = this.monitorTimer = null;
  }

  tick(dt: number, pollHz: number): void {
    this.sincePoll += dt;
    if (!this.cursorInFlight && pollHz > 0 && this.sincePoll >= 1 / pollHz) {
      this.sincePoll = 0;
      this.pollCursor();
    }
    this.sinceSense += dt;
    if (!this.senseInFlight && this.sinceSense * 1000 >= this.senseWait) this.pollSense();
    if (this.held) this.heldTick(dt);
    else if (this.falling) this.fallTick(dt);
    this.relativeCursor();
    if (!this.held && !this.falling) this.clickThrough();
  }

  /** The desktop point (physical px) under a page point (logical px), from where the window was sent. */
  pageToDesktop(x: number, y: number): { x: number; y: number } {
    return { x: Math.round(this.sentAt.x + x * this.scale), y: Math.round(this.sentAt.y + y * this.scale) };
  }

  /** A desktop point in the page's px. */
  desktopToPage(x: number, y: number): { x: number; y: number } {
    return { x: (x - this.sentAt.x) / this.scale, y: (y - this.sentAt.y) / this.scale };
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
    void this.chooseMonitor();
  }

  walk(dx: number, beyond = 0): boolean {
    const [lo, hi] = this.range(this.perched ? 0 : beyond);
    if (hi < lo) return false;
    this.x = Math.min(Math.max(this.x + dx * this.scale, lo), hi);
    void this.position();
    return this.x > lo && this.x < hi;
  }

  where(): { x: number; lo: number; hi: number } {
    const [lo, hi] = this.range(0);
    const half = this.winW / 2;
    return { x: (this.x + half) / this.scale, lo: (lo + half) / this.scale, hi: (hi + half) / this.scale };
  }

  workspace(): Workspace {
    const b = this.bounds;
    const d = this.scale;
    const left = b.l / d;
    const right = (b.r + this.winW) / d;
    const top = b.top / d;
    const bottom = (b.floor + this.winH) / d;
    const fg = this.sense.fg;
    let active: Workspace['active'] = null;
    if (fg && fg.r > b.l && fg.l < b.r + this.winW && fg.b > b.top && fg.t < b.floor + this.winH) {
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
    this.x = Math.min(Math.max(x * this.scale - this.winW / 2, lo), Math.max(lo, hi));
    this.y = this.bounds.floor;
    void this.position();
  }

  resize(size: number): Promise<void> {
    this.target = { ...this.target, size };
    return this.enqueue();
  }

  widen(guest: number): Promise<void> {
    this.target = { ...this.target, guest };
    return this.enqueue();
  }

  menuSpace(side: number): Promise<void> {
    this.target = { ...this.target, side: Math.sign(side) };
    return this.enqueue();
  }

  setSenses(senses: SenseSwitches): void {
    this.switches = { music: senses.music, calls: senses.calls, windows: senses.windows, fullscreen: senses.fullscreen };
    this.useWindows = senses.windows;
    this.hideOnFull = senses.fullscreen;
    this.senseGen++;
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
    const now = this.options.clock.now();
    if (full) {
      if (this.noticeEnd && this.usingNotice?.()) this.noticeEnd = Math.max(this.noticeEnd, now + NOTICE_EXTEND_MS);
    } else {
      this.noticeEnd = 0;
    }
    const hide = full && this.hideOnFull && !this.held && !this.falling && now >= this.noticeEnd;
    if (hide) this.noticeEnd = 0;
    const noticeOnly = hide && (this.hasNotice?.() ?? false);
    if (noticeOnly !== this.noticeOnly) {
      this.noticeOnly = noticeOnly;
      this.onNoticeOnly?.(noticeOnly);
      this.onInput?.();
    }
    this.setHidden(hide && !noticeOnly);
  }

  openNotice(): void {
    this.noticeEnd = this.options.clock.now() + NOTICE_OPEN_MS;
    if (this.noticeOnly) {
      this.noticeOnly = false;
      this.onNoticeOnly?.(false);
    }
    this.onInput?.();
  }

  openEditor(page: string | null): void {
    this.options.invoke('open_editor', { page }).catch(() => undefined);
  }

  /** Reads the monitors again and follows a change (a monitor removed, a new work area). */
  async refreshMonitors(): Promise<void> {
    try {
      const list = await this.options.win.availableMonitors();
      if (Array.isArray(list) && list.length > 0) this.monitors = list;
    } catch {
      // keep the previous list
    }
  }

  /** Re-chooses the monitor under the window and takes its bounds. */
  async chooseMonitor(): Promise<void> {
    const centre = { x: this.x + this.winW / 2, y: this.y + this.winH / 2 };
    let m = pickMonitor(this.monitors, centre, this.haveCursor ? this.abs : null);
    if (!m) m = await this.options.win.currentMonitor().catch(() => null);
    if (!m) return;
    if (m.scaleFactor > 0 && m.scaleFactor !== this.scale) {
      const d = await this.options.win.scaleFactor().catch(() => this.scale);
      if (d > 0 && d !== this.scale) {
        this.scale = d;
        this.physical();
      }
    }
    this.bounds = monitorBounds(m, this.winW, this.winH);
  }

  // ---- internals ----

  /** Held: the window follows the cursor keeping the grab offset; velocities are smoothed. */
  private heldTick(dt: number): void {
    const nx = this.abs.x - this.grip.off.x;
    const ny = this.abs.y - this.grip.off.y;
    follow(this, nx - this.x, ny - this.y, dt, this.scale);
    this.x = nx;
    this.y = ny;
    void this.position();
  }

  /** Free fall: gravity, bounces off outer screen edges, monitor changes, perching and landing. */
  private fallTick(dt: number): void {
    const d = this.scale;
    const prevBottom = this.y + this.winH;
    const move = fallStep(this, dt, d);
    this.x += move.dx;
    this.y += move.dy;
    const centre = { x: this.x + this.winW / 2, y: this.y + this.winH / 2 };
    const m = this.monitors.find((mon) => inside(mon, centre));
    if (m && (m.position.x !== this.bounds.ml || m.position.x + m.size.width !== this.bounds.mr)) {
      // Into the neighbouring monitor: its bounds at once, again once its scale factor is known.
      this.bounds = monitorBounds(m, this.winW, this.winH);
      const gen = ++this.monitorGen;
      void this.chooseMonitor().then(() => {
        if (gen === this.monitorGen && this.falling) this.bounds = monitorBounds(m, this.winW, this.winH);
      });
    }
    const b = this.bounds;
    const midY = centre.y;
    const leftOpen = this.monitors.some((mon) => inside(mon, { x: b.ml - NEIGHBOUR_PX, y: midY }));
    const rightOpen = this.monitors.some((mon) => inside(mon, { x: b.mr - 1 + NEIGHBOUR_PX, y: midY }));
    const lo = b.l - this.edgeMargin;
    const hi = b.r + this.edgeMargin;
    if (this.x < lo && !leftOpen) {
      this.x = lo;
      bounce(this);
    } else if (this.x > hi && !rightOpen) {
      this.x = hi;
      bounce(this);
    }
    this.flying = this.x < lo || this.x > hi;

    const fg = this.useWindows ? this.sense.fg : null;
    let perchOn: SenseWindow | null = null;
    if (fg && !fg.max && this.vy > 0) {
      const line = fg.t + this.sink;
      const bottom = this.y + this.winH;
      const cx = this.x + this.winW / 2;
      const margin = 0.2 * this.petW;
      if (
        prevBottom <= line + 3 &&
        bottom >= line &&
        cx > fg.l + margin &&
        cx < fg.r - margin &&
        fg.t > b.top + 0.5 * this.petH &&
        line - this.winH < b.floor - 0.3 * this.petH
      ) {
        perchOn = fg;
      }
    }
    if (perchOn) {
      this.y = perchOn.t + this.sink - this.winH;
      this.perch = { ...perchOn };
      this.perched = true;
      this.land();
      return;
    }
    if (this.y >= b.floor) {
      this.y = b.floor;
      this.land();
      void this.chooseMonitor().then(() => {
        if (!this.perched && !this.held && !this.falling) {
          this.y = this.bounds.floor;
          this.x = Math.min(Math.max(this.x, this.bounds.l - this.edgeMargin), Math.max(this.bounds.l - this.edgeMargin, this.bounds.r + this.edgeMargin));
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
    const impact = this.vy / this.scale;
    this.vx = 0;
    this.vy = 0;
    void this.position();
    this.onLand?.(impact, this.perched);
  }

  /**
   * With each sense answer: the pet slips when its window is gone, its top
   * edge moved, the pet is no longer over it, or another window in front
   * covers the pet's feet.
   */
  checkPerch(reading: SenseReading): void {
    if (!this.perched || !this.perch || this.held || this.falling) return;
    const p = reading.perch;
    const cx = this.x + this.winW / 2;
    const bottom = this.y + this.winH;
    const fg = reading.fg;
    const covered =
      fg !== null && fg.id !== this.perch.id && fg.l < cx && cx < fg.r && fg.t + this.sink + 4 < bottom && bottom < fg.b;
    if (!p || p.id !== this.perch.id || p.t !== this.perch.t || cx < p.l || cx > p.r || covered) {
      this.slip();
      return;
    }
    this.perch = { ...p };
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

  private enqueue(): Promise<void> {
    const next = this.chain.then(() => this.applyFootprint(false));
    this.chain = next.catch(() => undefined);
    return this.chain;
  }

  /** Window x range for the pet, physical px. */
  private range(beyond: number): [number, number] {
    const b = this.bounds;
    let lo = b.l - this.edgeMargin - beyond * this.scale;
    let hi = b.r + this.edgeMargin + beyond * this.scale;
    if (this.perched && this.perch) {
      const half = this.winW / 2;
      lo = Math.max(b.l - this.edgeMargin, this.perch.l + REACH * this.petW - half);
      hi = Math.min(b.r + this.edgeMargin, this.perch.r - REACH * this.petW - half);
    }
    return [lo, hi];
  }

  private physical(): void {
    const d = this.scale;
    const size = this.applied?.size ?? this.target.size;
    this.winW = Math.round(this.fp.w * d);
    this.winH = Math.round(this.fp.h * d);
    this.petW = this.fp.pw * d;
    this.petH = this.fp.ph * d;
    this.sink = Math.round(10 * size * d);
    this.edgeMargin = Math.round(this.winW / 2 - this.petW * REACH);
  }

  private async applyFootprint(first: boolean): Promise<void> {
    const t = this.target;
    const a = this.applied;
    if (a && a.size === t.size && a.guest === t.guest && a.side === t.side) return;
    const base = footprint(t.size, t.guest);
    if (t.side !== 0 && this.monitors.length > 0) {
      const m = pickMonitor(this.monitors, { x: this.x + this.winW / 2, y: this.y + this.winH / 2 }, null);
      const wa = m ? workAreaOf(m) : null;
      const waWidth = wa ? wa.size.width : this.bounds.r + this.winW - this.bounds.l;
      const waTop = wa ? wa.position.y : this.bounds.top;
      this.extraW = Math.max(0, Math.min(304, Math.floor(waWidth / this.scale) - base.w));
      this.extraH = Math.max(0, Math.min(560, Math.floor((this.y + this.winH - waTop) / this.scale)) - base.h);
    } else {
      this.extraW = this.extraH = 0;
    }
    const fp = footprint(t.size, t.guest, this.extraW, this.extraH);
    const oldW = this.winW;
    const oldH = this.winH;
    await this.options.win.setSize(fp.w, fp.h).catch(() => undefined);
    const d = await this.options.win.scaleFactor().catch(() => this.scale);
    if (d > 0) this.scale = d;
    this.fp = fp;
    this.applied = { ...t };
    this.physical();
    this.onFootprint?.(fp);
    if (first) return;
    this.x += (oldW - this.winW) / 2;
    this.y += oldH - this.winH;
    await this.chooseMonitor();
    this.x = Math.min(Math.max(this.x, this.bounds.l - this.edgeMargin), this.bounds.r + this.edgeMargin);
    if (!this.perched && !this.held && !this.falling) this.y = this.bounds.floor;
    await this.position();
  }

  /** Sends the window position when it moved by a whole pixel. */
  position(): Promise<void> {
    if (!this.held) this.crossing = this.falling && this.flying;
    else if (this.haveCursor && (this.abs.x < this.bounds.ml || this.abs.x >= this.bounds.mr)) this.crossing = true;
    const p = windowPosition({
      x: this.x,
      y: this.y,
      d: this.scale,
      bounds: this.bounds,
      crossing: this.crossing,
      menuSide: this.applied?.side ?? 0,
      menuExtraWidth: this.extraW,
      hidden: this.hidden,
    });
    this.shift = p.shift;
    this.sentAt = { x: p.x, y: p.y };
    if (this.sent && this.sent.x === p.x && this.sent.y === p.y) return Promise.resolve();
    const sent = { x: p.x, y: p.y };
    this.sent = sent;
    return this.options.win.setPosition(p.x, p.y).catch(() => {
      // Keep our own idea of the position; the next change sends it again.
      if (this.sent === sent) this.sent = null;
    });
  }

  private setHidden(hidden: boolean): void {
    if (hidden === this.hidden) return;
    this.hidden = hidden;
    // Some window managers keep a corner of a window on screen however far
    // off it is sent; parked, no part of it may catch a click.
    if (hidden && this.ignoring !== true) {
      this.ignoring = true;
      this.over = false;
      this.options.win.setIgnoreCursorEvents(true).catch(() => {
        if (this.ignoring === true) this.ignoring = null;
      });
    }
    const after = hidden ? Promise.resolve() : this.chooseMonitor();
    void after.then(() => {
      if (!this.hidden && !this.perched && !this.held && !this.falling) this.y = this.bounds.floor;
      return this.position();
    });
    this.onVisibilityChange?.();
  }

  private pollCursor(): void {
    this.cursorInFlight = true;
    this.options.win
      .cursorPosition()
      .then((p) => {
        if (!p || typeof p.x !== 'number' || typeof p.y !== 'number') return;
        const changed = !this.haveCursor || p.x !== this.abs.x || p.y !== this.abs.y;
        this.abs = { x: p.x, y: p.y };
        this.haveCursor = true;
        this.relativeCursor();
        if (changed && this.ignoring === true && !this.held && !this.falling && this.insideWindow()) this.onInput?.();
      })
      .catch(() => undefined)
      .finally(() => {
        this.cursorInFlight = false;
      });
  }

  private relativeCursor(): void {
    const cx = this.x + this.winW / 2;
    const cy = this.y + this.winH - this.petH / 2;
    this.cursor = { x: (this.abs.x - cx) / this.scale, y: (this.abs.y - cy) / this.scale };
  }

  private insideWindow(): boolean {
    const { x, y } = this.sentAt;
    return this.abs.x >= x && this.abs.x < x + this.winW && this.abs.y >= y && this.abs.y < y + this.winH;
  }

  private clickThrough(): void {
    const inside = this.haveCursor && this.insideWindow();
    this.over = inside && !this.ghost && (this.hit?.(this.cursor.x, this.cursor.y) ?? false);
    let inZone = false;
    let near = false;
    if (inside && this.zones) {
      const px = (this.abs.x - this.sentAt.x) / this.scale;
      const py = (this.abs.y - this.sentAt.y) / this.scale;
      for (const z of this.zones()) {
        const m = Math.max(z.left - px, px - z.right, z.top - py, py - z.bottom);
        if (m <= CONTROL_MARGIN) near = true;
        if (m <= 0) inZone = true;
      }
    }
    this.nearControl = near;
    const ignore = !(this.over || inZone);
    if (ignore === this.ignoring) return;
    this.ignoring = ignore;
    this.options.win.setIgnoreCursorEvents(ignore).catch(() => {
      // Unknown state now: send it again next tick.
      if (this.ignoring === ignore) this.ignoring = null;
    });
  }

  private armMonitors(): void {
    this.monitorTimer = this.options.timers.setTimeout(() => {
      this.monitorTimer = null;
      if (!this.running) return;
      void this.followMonitors().finally(() => {
        if (this.running) this.armMonitors();
      });
    }, MONITOR_REFRESH_MS);
  }

  /** Re-lists the monitors; when the pet's monitor changed, it moves onto what is there now. */
  async followMonitors(): Promise<void> {
    const before = JSON.stringify(this.bounds);
    await this.refreshMonitors();
    if (this.held || this.falling) return;
    await this.chooseMonitor();
    if (JSON.stringify(this.bounds) === before) return;
    this.x = Math.min(Math.max(this.x, this.bounds.l - this.edgeMargin), Math.max(this.bounds.l - this.edgeMargin, this.bounds.r + this.edgeMargin));
    if (!this.perched) this.y = this.bounds.floor;
    await this.position();
  }

  private pollSense(): void {
    if (!this.running || this.senseInFlight) return;
    if (this.senseTimer !== null) this.options.timers.clearTimeout(this.senseTimer);
    this.senseTimer = null;
    this.senseInFlight = true;
    const gen = this.senseGen;
    const sw = this.switches;
    const any = sw.music || sw.calls || sw.windows || sw.fullscreen;
    const perch = sw.windows && this.perched && this.perch ? this.perch.id : null;
    const ask: Promise<unknown> = any ? this.options.invoke('sense', { ...sw, perch }) : Promise.resolve(EMPTY_SENSE);
    ask
      .then((value) => {
        if (gen !== this.senseGen || !this.running) return;
        const reading = readingOf(value);
        const before = this.sense.fg;
        const hiding = this.hidden || this.noticeOnly;
        this.sense = reading;
        this.shouldHide(reading.full);
        // An answer to a question asked before the pet landed says nothing about its perch.
        if (perch !== null && perch === this.perch?.id) this.checkPerch(reading);
        this.onSense?.(reading);
        // A switch of window or a moved caret may move the pet: a sleeping loop must see it.
        if (hiding === (this.hidden || this.noticeOnly) && foregroundMoved(before, reading.fg)) this.onInput?.();
      })
      .catch(() => undefined)
      .finally(() => {
        this.senseInFlight = false;
        if (!this.running) return;
        const wait = this.hidden ? Math.max(PARKED_SENSE_MS, this.senseMs) : this.senseMs;
        this.sinceSense = 0;
        this.senseWait = wait;
        this.senseTimer = this.options.timers.setTimeout(() => {
          this.senseTimer = null;
          this.pollSense();
        }, this.hidden ? wait : wait + SENSE_TIMER_SLACK_MS);
      });
  }
}
