import { Sprite, SpriteMaterial, type Object3D, type Texture } from 'three';
import { systemRandom, type RandomSource } from '../../shared';
import { SYMBOL_KINDS } from './symbolsDraw';

/** Where and how a floating symbol goes; anything missing takes its default. */
export interface SymbolOptions {
  x?: number;
  y?: number;
  life?: number;
  vx?: number;
  vy?: number;
  size?: number;
  /** A point the symbol flies to instead of rising. */
  to?: { x: number; y: number; z: number };
}

export interface SymbolPoolOptions {
  lite: boolean;
  /** Head size, which sets where symbols appear. */
  head: number;
  /** Makes a symbol's texture; called at most once per kind. */
  texture: (symbol: string) => Texture | null;
  random?: RandomSource;
}

interface Floater {
  sprite: Sprite;
  material: SpriteMaterial;
  alive: boolean;
  life: number;
  max: number;
  x0: number;
  y0: number;
  z0: number;
  vx: number;
  vy: number;
  size: number;
  side: number;
  to: { x: number; y: number; z: number } | null;
}

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);

function point(v: unknown): { x: number; y: number; z: number } | null {
  if (typeof v !== 'object' || v === null) return null;
  const p = v as Record<string, unknown>;
  const x = num(p.x);
  const y = num(p.y);
  const z = num(p.z);
  return x !== undefined && y !== undefined && z !== undefined ? { x, y, z } : null;
}

/**
 * The floating symbols a pet releases (hearts, notes, steam...): a small
 * pool of sprites that are reused once hidden. When every sprite is busy a
 * further symbol is dropped rather than growing the pool.
 */
export class SymbolPool {
  /** Sprites the pool may hold: 14, or 5 in lite mode. */
  readonly cap: number;
  private readonly floaters: Floater[] = [];
  private readonly textures = new Map<string, Texture | null>();
  private readonly random: RandomSource;

  constructor(
    private readonly root: Object3D,
    private readonly opts: SymbolPoolOptions,
  ) {
    this.cap = opts.lite ? 5 : 14;
    this.random = opts.random ?? systemRandom;
  }

  /** Sprites made so far. */
  get size(): number {
    return this.floaters.length;
  }

  /** Symbols in flight. */
  get alive(): number {
    return this.floaters.filter((f) => f.alive).length;
  }

  /** The texture of a symbol, made once per kind; null for a symbol without a picture. */
  texture(symbol: string): Texture | null {
    if (!SYMBOL_KINDS.includes(symbol)) return null;
    if (!this.textures.has(symbol)) this.textures.set(symbol, this.opts.texture(symbol));
    return this.textures.get(symbol) ?? null;
  }

  /** Releases a symbol; "steam" always puffs twice beside the head. */
  emit(symbol: string, options: SymbolOptions | Record<string, unknown> = {}): void {
    const tex = this.texture(symbol);
    if (!tex) return;
    const head = this.opts.head;
    if (symbol === 'steam') {
      for (const s of [-1, 1]) {
        this.launch(tex, { x0: 0.92 * s * head, y0: 2.29 + 1.18 * (head - 1), z0: 0.9, vx: 0.36 * s, vy: 0.52, size: 0.44, max: 0.9, side: s, to: null });
      }
      return;
    }
    const o = options as Record<string, unknown>;
    const s = this.random() < 0.5 ? -1 : 1;
    const x0 = num(o.x) ?? s * (0.77 * head + 0.43 * this.random());
    const y0 = num(o.y) ?? 2.31 + 1.6 * (head - 1) + 0.27 * this.random();
    const life = num(o.life);
    this.launch(tex, {
      x0,
      y0,
      z0: 0.9,
      vx: num(o.vx) ?? 0.2 * s,
      vy: num(o.vy) ?? 0.64,
      size: num(o.size) ?? 0.36,
      max: life !== undefined && life > 0 ? life : 1.46,
      side: s,
      to: point(o.to),
    });
  }

  private launch(tex: Texture, f: Omit<Floater, 'sprite' | 'material' | 'alive' | 'life'>): void {
    let slot = this.floaters.find((x) => !x.alive);
    if (!slot) {
      if (this.floaters.length >= this.cap) return;
      const material = new SpriteMaterial({ map: tex, transparent: true, depthTest: false, depthWrite: false });
      const sprite = new Sprite(material);
      sprite.name = 'symbol';
      sprite.renderOrder = 10;
      this.root.add(sprite);
      slot = { ...f, sprite, material, alive: true, life: 0 };
      this.floaters.push(slot);
    } else {
      Object.assign(slot, f, { alive: true, life: 0 });
    }
    slot.material.map = tex;
    slot.material.opacity = 0;
    slot.material.rotation = 0;
    slot.sprite.position.set(f.x0, f.y0, f.z0);
    slot.sprite.scale.setScalar(0.14 * f.size);
    slot.sprite.visible = true;
  }

  /** Moves every symbol on by dt; true while any is still in flight. */
  tick(dt: number, reduced: boolean): boolean {
    let any = false;
    for (const f of this.floaters) {
      if (!f.alive) continue;
      f.life += dt;
      const p = f.life / f.max;
      if (p >= 1) {
        f.alive = false;
        f.sprite.visible = false;
        continue;
      }
      any = true;
      const a = Math.sin(Math.PI * p);
      const pos = f.sprite.position;
      if (f.to) {
        const e = reduced ? 1 : 1 - (1 - p) ** 5;
        pos.set(f.x0 + (f.to.x - f.x0) * e, f.y0 + (f.to.y - f.y0) * e + (reduced ? 0 : 0.22 * a), f.z0 + (f.to.z - f.z0) * e);
      } else if (reduced) {
        pos.set(f.x0, f.y0, f.z0);
      } else {
        pos.set(f.x0 + f.vx * f.life + 0.092 * f.side * a, f.y0 + f.vy * f.life, f.z0);
      }
      f.material.rotation = reduced ? 0 : 0.146 * f.side * Math.sin(5.4 * p);
      f.material.opacity = Math.min(1, 3.6 * (1 - p), 10 * p);
      f.sprite.scale.setScalar(reduced ? f.size : f.size * (1 + 0.48 * a - 0.86 * Math.exp(-16 * p)));
    }
    return any;
  }

  /** Hides every symbol at once. */
  clear(): void {
    for (const f of this.floaters) {
      f.alive = false;
      f.sprite.visible = false;
    }
  }

  /** Frees the sprites and the symbol textures. */
  dispose(): void {
    for (const f of this.floaters) {
      f.sprite.removeFromParent();
      f.material.dispose();
    }
    this.floaters.length = 0;
    for (const t of this.textures.values()) t?.dispose();
    this.textures.clear();
  }
}
