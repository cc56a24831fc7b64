// The placement when the page runs without the host (in a browser tab): the
// page itself is the desk. The pet stands at the bottom centre, offset by
// `shift`, and there is no window to move, no sense poll and no click-through.
import { clamp } from '../../shared';
import { bounce, fallStep, follow, Grip } from './drag';
import { REACH, footprint } from './footprint';
import { CONTROL_MARGIN, PlacementState, type PetPlacement, type SenseSwitches, type Workspace } from './petPlacement';

export interface StandalonePage {
  width(): number;
  height(): number;
  /** Opens another page of the program in a named browser window. */
  open(url: string, name: string): void;
}

export interface PointerSource {
  addEventListener(type: string, fn: (e: Event) => void, options?: AddEventListenerOptions | boolean): void;
  removeEventListener(type: string, fn: (e: Event) => void, options?: EventListenerOptions | boolean): void;
}

export class StandalonePlacement extends PlacementState implements PetPlacement {
  size: number;

  private readonly page: StandalonePage;
  private inside = false;
  private readonly grip = new Grip<{ shift: number; lift: number }>();

  constructor(page: StandalonePage, size: number) {
    super();
    this.page = page;
    this.size = size;
  }

  /** Takes the cursor from pointer moves and presses (capture phase); returns the way to stop. */
  attach(source: PointerSource): () => void {
    const take = (e: Event) => {
      const p = e as PointerEvent;
      this.abs = { x: p.clientX, y: p.clientY };
      this.inside = true;
      this.relative();
    };
    const leave = (e: Event) => {
      if ((e as PointerEvent).relatedTarget) return;
      this.inside = false;
      this.over = false;
      this.nearControl = false;
    };
    const opts = { capture: true };
    source.addEventListener('pointermove', take, opts);
    source.addEventListener('pointerdown', take, opts);
    source.addEventListener('pointerout', leave, opts);
    return () => {
      source.removeEventListener('pointermove', take, opts);
      source.removeEventListener('pointerdown', take, opts);
      source.removeEventListener('pointerout', leave, opts);
    };
  }

  tick(dt = 0): void {
    if (this.held) this.heldTick(dt);
    else if (this.falling) this.fallTick(dt);
    this.relative();
    if (this.held || this.falling) return;
    if (!this.inside) {
      this.over = false;
      this.nearControl = false;
      return;
    }
    this.over = !this.ghost && (this.hit?.(this.cursor.x, this.cursor.y) ?? false);
    let near = false;
    for (const z of this.zones?.() ?? []) {
      const m = Math.max(z.left - this.abs.x, this.abs.x - z.right, z.top - this.abs.y, this.abs.y - z.bottom);
      if (m <= CONTROL_MARGIN) near = true;
    }
    this.nearControl = near;
  }

  grab(): void {
    this.grip.take(this, { shift: this.shift, lift: this.lift }, { x: this.abs.x - this.shift, y: this.abs.y + this.lift });
  }

  release(tap: boolean): void {
    if (!this.held) return;
    const r = this.grip.letGo(this, tap);
    if (r) {
      this.shift = r.shift;
      this.lift = r.lift;
      return;
    }
    this.falling = this.lift > 0 || this.vx !== 0;
    if (!this.falling) this.onLand?.(0, false);
  }

  private heldTick(dt: number): void {
    const shift = this.abs.x - this.grip.off.x;
    const maxLift = Math.max(0, this.page.height() - 0.74 * footprint(this.size).ph);
    const lift = clamp(this.grip.off.y - this.abs.y, 0, maxLift);
    follow(this, shift - this.shift, this.lift - lift, dt);
    const reach = this.reach();
    this.shift = clamp(shift, -reach, reach);
    this.lift = lift;
  }

  private fallTick(dt: number): void {
    const move = fallStep(this, dt);
    this.shift += move.dx;
    this.lift -= move.dy;
    const reach = this.reach();
    if (this.shift < -reach || this.shift > reach) {
      this.shift = clamp(this.shift, -reach, reach);
      bounce(this);
    }
    if (this.lift <= 0) {
      this.lift = 0;
      this.falling = false;
      const impact = Math.max(0, this.vy);
      this.vx = this.vy = 0;
      this.onLand?.(impact, false);
    }
  }

  walk(dx: number, beyond = 0): boolean {
    const reach = this.reach() + (this.perched ? 0 : beyond);
    if (reach <= 0) {
      this.shift = 0;
      return false;
    }
    this.shift = Math.min(Math.max(this.shift + dx, -reach), reach);
    return this.shift > -reach && this.shift < reach;
  }

  where(): { x: number; lo: number; hi: number } {
    const mid = this.page.width() / 2;
    const reach = this.reach();
    return { x: mid + this.shift, lo: mid - reach, hi: mid + reach };
  }

  workspace(): Workspace {
    return { left: 0, right: this.page.width(), top: 0, bottom: this.page.height(), active: null };
  }

  dock(x: number): void {
    const reach = this.reach();
    this.shift = Math.min(Math.max(x - this.page.width() / 2, -reach), reach);
    this.lift = 0;
    this.vx = 0;
    this.falling = false;
    this.perched = false;
  }

  resize(size: number): Promise<void> {
    this.size = size;
    return Promise.resolve();
  }

  widen(): Promise<void> {
    return Promise.resolve();
  }

  menuSpace(): Promise<void> {
    return Promise.resolve();
  }

  setSenses(senses: SenseSwitches): void {
    this.useWindows = senses.windows;
    this.hideOnFull = senses.fullscreen;
  }

  shouldHide(): void {
    // A browser tab has no full-screen programs in front of it.
  }

  openNotice(): void {
    this.onInput?.();
  }

  openEditor(page: string | null): void {
    this.page.open('/editor.html' + (page ? '#' + page : ''), 'nibbo-editor');
  }

  private reach(): number {
    return Math.max(0, this.page.width() / 2 - footprint(this.size).pw * REACH);
  }

  private relative(): void {
    const ph = footprint(this.size).ph;
    const cx = this.page.width() / 2 + this.shift;
    const cy = this.page.height() - this.lift - ph / 2;
    this.cursor = { x: this.abs.x - cx, y: this.abs.y - cy };
  }
}
