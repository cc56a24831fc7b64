// DOM-free. The cursor as the pet window sees it, and the window's
// click-through. The host has no pointer events for a window that lets clicks
// through, so the cursor's desktop position is polled (one request at a time);
// from it the keeper sets the record's cursor fields and tells the host to
// take the pointer only over the pet or a page control, and only on a change.
import type { PhysicalPosition, WindowOps } from '../../shared';
import { CONTROL_MARGIN, type PlacementState } from './petPlacement';
import type { WindowMover } from './windowMover';

/** The record's fields the keeper reads and writes. */
export type CursorFields = Pick<
  PlacementState,
  'abs' | 'cursor' | 'over' | 'nearControl' | 'ghost' | 'hit' | 'zones' | 'held' | 'falling' | 'onInput'
>;

export interface CursorKeeperOptions {
  win: WindowOps;
  window: WindowMover;
  state: CursorFields;
}

export class CursorKeeper {
  /** Whether the window lets clicks through, as last told to the host; null when that is unknown. */
  ignoring: boolean | null = null;

  private readonly options: CursorKeeperOptions;
  private known = false;
  private inFlight = false;
  private sincePoll = Infinity;

  constructor(options: CursorKeeperOptions) {
    this.options = options;
  }

  /** The window is shown letting every click through: most of it is transparent. */
  async start(): Promise<void> {
    this.ignoring = true;
    await this.options.win.setIgnoreCursorEvents(true).catch(() => {
      this.ignoring = null;
    });
  }

  /** Asks for the cursor when `pollHz` says it is due; 0 asks never. */
  poll(dt: number, pollHz: number): void {
    this.sincePoll += dt;
    if (!this.inFlight && pollHz > 0 && this.sincePoll >= 1 / pollHz) {
      this.sincePoll = 0;
      this.ask();
    }
  }

  /** The cursor's desktop position once one was read. */
  seen(): PhysicalPosition | null {
    return this.known ? this.options.state.abs : null;
  }

  /** The cursor relative to the pet's centre, for where the pet stands now. */
  relate(): void {
    const { window: w, state } = this.options;
    const cx = w.x + w.winW / 2;
    const cy = w.y + w.winH - w.petH / 2;
    state.cursor = { x: (state.abs.x - cx) / w.scale, y: (state.abs.y - cy) / w.scale };
  }

  /** Takes the pointer over the pet or near a control, lets it through elsewhere. */
  keep(): void {
    const { window: w, state } = this.options;
    const inside = this.known && w.contains(state.abs);
    state.over = inside && !state.ghost && (state.hit?.(state.cursor.x, state.cursor.y) ?? false);
    let inZone = false;
    let near = false;
    if (inside && state.zones) {
      const px = (state.abs.x - w.sentAt.x) / w.scale;
      const py = (state.abs.y - w.sentAt.y) / w.scale;
      for (const z of state.zones()) {
        const m = Math.max(z.left - px, px - z.right, z.top - py, py - z.bottom);
        if (m <= CONTROL_MARGIN) near = true;
        if (m <= 0) inZone = true;
      }
    }
    state.nearControl = near;
    this.ignore(!(state.over || inZone));
  }

  /**
   * Parked: some window managers keep a corner of a window on screen however
   * far off it is sent, and no part of it may catch a click.
   */
  park(): void {
    if (this.ignoring === true) return;
    this.ignoring = true;
    this.options.state.over = false;
    this.options.win.setIgnoreCursorEvents(true).catch(() => {
      if (this.ignoring === true) this.ignoring = null;
    });
  }

  private ignore(ignore: boolean): void {
    if (ignore === this.ignoring) return;
    this.ignoring = ignore;
    this.options.win.setIgnoreCursorEvents(ignore).catch(() => {
      // Unknown state now: send it again next tick.
      if (this.ignoring === ignore) this.ignoring = null;
    });
  }

  private ask(): void {
    const { state } = this.options;
    this.inFlight = true;
    this.options.win
      .cursorPosition()
      .then((p) => {
        if (!p || typeof p.x !== 'number' || typeof p.y !== 'number') return;
        const changed = !this.known || p.x !== state.abs.x || p.y !== state.abs.y;
        state.abs = { x: p.x, y: p.y };
        this.known = true;
        this.relate();
        // A window that lets clicks through sees no pointer: the loop may be asleep.
        if (changed && this.ignoring === true && !state.held && !state.falling && this.options.window.contains(state.abs)) state.onInput?.();
      })
      .catch(() => undefined)
      .finally(() => {
        this.inFlight = false;
      });
  }
}
