// DOM-free. The monitors around the pet window: the host's list, read again
// every 20 s, and the monitor the window belongs to with the bounds the pet
// may stand in there. A changed monitor under a resting pet is handed back to
// the placement to move the pet onto what is there now.
import type { Monitor, PhysicalPosition, WindowOps } from '../../shared';
import type { DeskTimers } from '../timers';
import { monitorBounds, OPEN_BOUNDS, workAreaOf, type Bounds } from './monitorBounds';
import { pickMonitor } from './pickMonitor';
import type { MenuArea, WindowMover } from './windowMover';

/** How often the monitor list is read again (ms). */
export const MONITOR_REFRESH_MS = 20_000;

export interface MonitorWatchOptions {
  win: WindowOps;
  timers: DeskTimers;
  window: WindowMover;
  /** The cursor's desktop position once one was read. */
  cursor(): PhysicalPosition | null;
  /** The pet is held or falling: a changed monitor waits for the next look. */
  busy(): boolean;
  /** The bounds changed under the resting pet. */
  moved(): Promise<void>;
}

function inside(m: Monitor, p: PhysicalPosition): boolean {
  return p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y && p.y < m.position.y + m.size.height;
}

export class MonitorWatch {
  /** Where the window may stand on its monitor. */
  bounds: Bounds = { ...OPEN_BOUNDS };
  /** The monitors as last listed. */
  list: Monitor[] = [];

  private readonly options: MonitorWatchOptions;
  private timer: unknown = null;
  private running = false;
  /** Counts monitor changes during a fall; a late scale-factor answer only serves the latest one. */
  private passGen = 0;

  constructor(options: MonitorWatchOptions) {
    this.options = options;
  }

  /** Lists the monitors again every 20 s until `stop`. */
  start(): void {
    this.running = true;
    this.arm();
  }

  stop(): void {
    this.running = false;
    if (this.timer !== null) this.options.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  /** Reads the monitors again; a failed read keeps the previous list. */
  async refresh(): Promise<void> {
    try {
      const list = await this.options.win.availableMonitors();
      if (Array.isArray(list) && list.length > 0) this.list = list;
    } catch {
      // keep the previous list
    }
  }

  /** Re-chooses the monitor under the window and takes its bounds (and scale factor). */
  async choose(): Promise<void> {
    const w = this.options.window;
    let m = pickMonitor(this.list, w.centre(), this.options.cursor());
    if (!m) m = await this.options.win.currentMonitor().catch(() => null);
    if (!m) return;
    if (m.scaleFactor > 0 && m.scaleFactor !== w.scale) {
      const d = await this.options.win.scaleFactor().catch(() => w.scale);
      if (d > 0 && d !== w.scale) w.rescale(d);
    }
    this.bounds = monitorBounds(m, w.winW, w.winH);
  }

  /** Re-lists the monitors; when the pet's monitor changed, the placement moves the pet onto what is there now. */
  async follow(): Promise<void> {
    const before = JSON.stringify(this.bounds);
    await this.refresh();
    if (this.options.busy()) return;
    await this.choose();
    if (JSON.stringify(this.bounds) === before) return;
    await this.options.moved();
  }

  /** Whether a listed monitor covers a desktop point. */
  covers(p: PhysicalPosition): boolean {
    return this.list.some((m) => inside(m, p));
  }

  /**
   * A falling window's centre may have crossed into a neighbouring monitor:
   * its bounds at once, and again once its scale factor is known if the
   * pet is still falling then.
   */
  passInto(centre: PhysicalPosition, falling: () => boolean): void {
    const w = this.options.window;
    const m = this.list.find((mon) => inside(mon, centre));
    if (!m || (m.position.x === this.bounds.ml && m.position.x + m.size.width === this.bounds.mr)) return;
    this.bounds = monitorBounds(m, w.winW, w.winH);
    const gen = ++this.passGen;
    void this.choose().then(() => {
      if (gen === this.passGen && falling()) this.bounds = monitorBounds(m, w.winW, w.winH);
    });
  }

  /** The work area under the window for an open menu's room; null before any monitor is listed. */
  menuArea(): MenuArea | null {
    if (this.list.length === 0) return null;
    const w = this.options.window;
    const m = pickMonitor(this.list, w.centre(), null);
    const wa = m ? workAreaOf(m) : null;
    if (wa) return { width: wa.size.width, top: wa.position.y };
    return { width: this.bounds.r + w.winW - this.bounds.l, top: this.bounds.top };
  }

  private arm(): void {
    this.timer = this.options.timers.setTimeout(() => {
      this.timer = null;
      if (!this.running) return;
      void this.follow().finally(() => {
        if (this.running) this.arm();
      });
    }, MONITOR_REFRESH_MS);
  }
}
