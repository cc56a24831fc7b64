// DOM-free. The pet window's size and position inside the host. It keeps where
// the window would stand for the pet (physical px), sizes the window for the
// footprint the page asks for (one request at a time), and sends the position
// only when it moved by a whole pixel.
import type { PhysicalPosition, WindowOps } from '../../shared';
import { footprint, REACH, type Footprint } from './footprint';
import type { Bounds } from './monitorBounds';
import { windowPosition } from './windowPosition';

/** What the window's footprint is made for: pet size, visitor width, menu side (1 right, −1 left, 0 none). */
interface FootprintTarget {
  size: number;
  guest: number;
  side: number;
}

/** The work area the menu's extra room must fit in (physical px). */
export interface MenuArea {
  width: number;
  top: number;
}

export interface WindowMoverOptions {
  win: WindowOps;
  size: number;
  /** The work area under the window for an open menu; null before any monitor is known. */
  menuArea(): MenuArea | null;
  /** The window has a new footprint (the page re-sizes its canvas). */
  sized(fp: Footprint): void;
  /** After a resize that kept the pet's centre and bottom: the placement settles the pet and sends the position. */
  settle(): Promise<void>;
}

export class WindowMover {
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
  /** Logical footprint currently applied. */
  fp: Footprint;
  /** Offset of the pet's centre from the window's centre at the last position (logical px). */
  shift = 0;
  /** Where the window was last put, whether or not the host took it. */
  sentAt: PhysicalPosition = { x: 0, y: 0 };

  private readonly options: WindowMoverOptions;
  private target: FootprintTarget;
  private applied: FootprintTarget | null = null;
  private extraW = 0;
  private extraH = 0;
  private sent: PhysicalPosition | null = null;
  private chain: Promise<void> = Promise.resolve();

  constructor(options: WindowMoverOptions) {
    this.options = options;
    this.target = { size: options.size, guest: 0, side: 0 };
    this.fp = footprint(options.size);
  }

  /** The first size, after any request already waiting. */
  async first(): Promise<void> {
    await this.chain;
    await this.applyFootprint(true);
  }

  resize(size: number): Promise<void> {
    return this.want({ ...this.target, size });
  }

  widen(guest: number): Promise<void> {
    return this.want({ ...this.target, guest });
  }

  menuSpace(side: number): Promise<void> {
    return this.want({ ...this.target, side: Math.sign(side) });
  }

  centre(): PhysicalPosition {
    return { x: this.x + this.winW / 2, y: this.y + this.winH / 2 };
  }

  /** Whether a desktop point lies inside the window where it was last put. */
  contains(p: PhysicalPosition): boolean {
    const { x, y } = this.sentAt;
    return p.x >= x && p.x < x + this.winW && p.y >= y && p.y < y + this.winH;
  }

  /** The desktop point (physical px) under a page point (logical px), from where the window was sent. */
  pageToDesktop(x: number, y: number): PhysicalPosition {
    return { x: Math.round(this.sentAt.x + x * this.scale), y: Math.round(this.sentAt.y + y * this.scale) };
  }

  /** A desktop point in the page's px. */
  desktopToPage(x: number, y: number): PhysicalPosition {
    return { x: (x - this.sentAt.x) / this.scale, y: (y - this.sentAt.y) / this.scale };
  }

  /** The window is over a monitor of another scale factor. */
  rescale(d: number): void {
    this.scale = d;
    this.physical();
  }

  /** Sends the window position for where the pet stands when it moved by a whole pixel. */
  send(bounds: Bounds, crossing: boolean, hidden: boolean): Promise<void> {
    const p = windowPosition({
      x: this.x,
      y: this.y,
      d: this.scale,
      bounds,
      crossing,
      menuSide: this.applied?.side ?? 0,
      menuExtraWidth: this.extraW,
      hidden,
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

  /** Resizes run one at a time, each after the one before it, failed or not. */
  private want(target: FootprintTarget): Promise<void> {
    this.target = target;
    const next = this.chain.then(() => this.applyFootprint(false));
    this.chain = next.catch(() => undefined);
    return this.chain;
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
    const area = t.side !== 0 ? this.options.menuArea() : null;
    if (area) {
      this.extraW = Math.max(0, Math.min(304, Math.floor(area.width / this.scale) - base.w));
      this.extraH = Math.max(0, Math.min(560, Math.floor((this.y + this.winH - area.top) / this.scale)) - base.h);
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
    this.options.sized(fp);
    if (first) return;
    this.x += (oldW - this.winW) / 2;
    this.y += oldH - this.winH;
    await this.options.settle();
  }
}
