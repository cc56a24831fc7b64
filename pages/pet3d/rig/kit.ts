import {
  BufferAttribute,
  BufferGeometry,
  CanvasTexture,
  Color,
  DataTexture,
  Euler,
  Material,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  Object3D,
  RGBAFormat,
  SphereGeometry,
  SRGBColorSpace,
  Sprite,
  SpriteMaterial,
  Texture,
  Vector3,
} from 'three';
import type { PetColors, PetLook } from '../../shared';
import { colorMix } from './colorMix';
import type { P3 } from './shapes';

export interface Disposable {
  dispose(): void;
}

/** Makes a canvas for a texture; `readable` asks for one the software rasteriser reads often. */
export type CanvasFactory = (width: number, height: number, readable: boolean) => HTMLCanvasElement | OffscreenCanvas | null;

/** What a rig is built from: the configuration fields it reads (any full configuration fits). */
export interface RigConfig {
  colors: PetColors;
  look: PetLook;
  lite: boolean;
  reduceMotion: boolean;
}

export type EllipsoidPart = readonly [colour: string, centre: P3, radii: P3];

export interface Placement {
  at?: P3;
  rot?: P3;
  scale?: number | P3;
  name?: string;
}

/** Puts an object at a place; shared by every builder so tables translate one to one. */
export function place<T extends Object3D>(o: T, p: Placement = {}): T {
  if (p.at) o.position.set(p.at[0], p.at[1], p.at[2]);
  if (p.rot) o.rotation.set(p.rot[0], p.rot[1], p.rot[2]);
  if (typeof p.scale === 'number') o.scale.setScalar(p.scale);
  else if (p.scale) o.scale.set(p.scale[0], p.scale[1], p.scale[2]);
  if (p.name) o.name = p.name;
  return o;
}

export function defaultCanvasFactory(): CanvasFactory {
  return (w, h, readable) => {
    if (typeof document !== 'undefined') {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      if (readable) c.getContext('2d', { willReadFrequently: true });
      return c;
    }
    if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(w, h);
    return null;
  };
}

/**
 * The rig's workshop: it owns every geometry, material and texture the rig
 * and its lazily built extras make, shares the ones that repeat (a colour is
 * one material, a shape one geometry), and frees them all in `dispose`.
 */
export class RigKit {
  readonly lite: boolean;
  readonly colors: PetColors;
  readonly look: PetLook;
  readonly simplified: boolean;
  readonly roughness: number;
  readonly makeCanvas: CanvasFactory;
  private readonly owned = new Set<Disposable>();
  private readonly geos = new Map<string, BufferGeometry>();
  private readonly mats = new Map<string, Material>();
  private glowTex: Texture | null = null;
  private disposed = false;

  constructor(cfg: RigConfig, simplified: boolean, makeCanvas: CanvasFactory) {
    this.lite = cfg.lite;
    this.colors = cfg.colors;
    this.look = cfg.look;
    this.simplified = simplified;
    this.roughness = cfg.look.glossy ? 0.18 : 0.39;
    this.makeCanvas = makeCanvas;
  }

  /** Picks the normal or lite value of a tessellation. */
  lod(normal: number, lite: number): number {
    return this.lite ? lite : normal;
  }

  own<T extends Disposable>(x: T): T {
    this.owned.add(x);
    return x;
  }

  /** Frees one resource early (an evicted cache entry). */
  release(x: Disposable): void {
    if (this.owned.delete(x)) x.dispose();
  }

  /** Number of resources still held; 0 after `dispose`. */
  get live(): number {
    return this.owned.size;
  }

  /** A geometry shared under a key, made on first use. */
  geo(key: string, make: () => BufferGeometry): BufferGeometry {
    let g = this.geos.get(key);
    if (!g) {
      g = this.own(make());
      this.geos.set(key, g);
    }
    return g;
  }

  /** A material shared under a key, made on first use. */
  mat<M extends Material>(key: string, make: () => M): M {
    let m = this.mats.get(key) as M | undefined;
    if (!m) {
      m = this.own(make());
      this.mats.set(key, m);
    }
    return m;
  }

  /** The standard lit material in a colour; roughness follows the glossy look unless given. */
  std(colour: string, roughness = this.roughness, extra: { emissive?: string; emissiveIntensity?: number; metalness?: number } = {}): MeshStandardMaterial {
    const key = `std|${colour}|${roughness}|${extra.emissive ?? ''}|${extra.emissiveIntensity ?? ''}|${extra.metalness ?? 0}`;
    return this.mat(key, () => {
      const m = new MeshStandardMaterial({ color: colour, roughness, metalness: extra.metalness ?? 0 });
      if (extra.emissive) {
        m.emissive = new Color(extra.emissive);
        m.emissiveIntensity = extra.emissiveIntensity ?? 1;
      }
      return m;
    });
  }

  /** An unlit material in a colour. */
  basic(colour: string): MeshBasicMaterial {
    return this.mat(`basic|${colour}`, () => new MeshBasicMaterial({ color: colour }));
  }

  get body(): MeshStandardMaterial {
    return this.std(this.colors.body);
  }
  get accent(): MeshStandardMaterial {
    return this.std(this.colors.accent);
  }
  get patchColour(): string {
    return colorMix(this.colors.accent, '#604477', 0.38);
  }
  get paleColour(): string {
    return colorMix(this.colors.accent, '#ffffff', 0.45);
  }
  get patch(): MeshStandardMaterial {
    return this.std(this.patchColour);
  }
  get pale(): MeshStandardMaterial {
    return this.std(this.paleColour);
  }
  /** Unlit pale parts the chest lights recolour (side-pod rings, headphone cushions). */
  get paleFlat(): MeshBasicMaterial {
    return this.mat('paleFlat', () => new MeshBasicMaterial({ color: colorMix(this.colors.accent, '#ffffff', 0.18) }));
  }
  /** White, lit by the per-vertex colours of merged parts. */
  get tinted(): MeshStandardMaterial {
    return this.mat('tinted', () => new MeshStandardMaterial({ color: '#ffffff', roughness: this.roughness, metalness: 0, vertexColors: true }));
  }
  get white(): MeshStandardMaterial {
    return this.std('#ffffff');
  }
  get pink(): MeshStandardMaterial {
    return this.std('#ff81ac');
  }
  get leafA(): MeshStandardMaterial {
    return this.std('#62c583');
  }
  get leafB(): MeshStandardMaterial {
    return this.std('#aae56b');
  }
  get gold(): MeshStandardMaterial {
    return this.std('#ffd35e', 0.3, { emissive: '#ffb300', emissiveIntensity: 0.25 });
  }
  get mark(): MeshBasicMaterial {
    return this.basic('#ff8ba7');
  }

  /** The unit spheres every ellipsoid scales; large ones get the finer mesh. */
  sphere(large: boolean): BufferGeometry {
    return large
      ? this.geo('sphereL', () => new SphereGeometry(1, this.lod(28, 18), this.lod(18, 11)))
      : this.geo('sphereS', () => new SphereGeometry(1, this.lod(14, 10), this.lod(9, 6)));
  }

  mesh(g: BufferGeometry, m: Material, p: Placement = {}): Mesh {
    return place(new Mesh(g, m), p);
  }

  ellipsoid(m: Material, radii: P3, p: Placement = {}): Mesh {
    const big = Math.max(radii[0], radii[1], radii[2]) >= 0.28;
    const mesh = new Mesh(this.sphere(big), m);
    place(mesh, p);
    mesh.scale.set(radii[0], radii[1], radii[2]);
    return mesh;
  }

  ball(m: Material, r: number, p: Placement = {}): Mesh {
    return this.ellipsoid(m, [r, r, r], p);
  }

  /**
   * Several ellipsoids of different colours as one mesh with vertex colours:
   * one draw call per multi-coloured part. Normals are rescaled by the radii
   * so the shading stays that of the ellipsoid.
   */
  mergedGeometry(key: string, parts: readonly EllipsoidPart[]): BufferGeometry {
    return this.geo(`merged|${key}`, () => {
      const unit = this.sphere(false);
      const up = unit.getAttribute('position') as BufferAttribute;
      const un = unit.getAttribute('normal') as BufferAttribute;
      const ui = unit.getIndex();
      const n = up.count;
      const pos = new Float32Array(n * 3 * parts.length);
      const nor = new Float32Array(n * 3 * parts.length);
      const col = new Float32Array(n * 3 * parts.length);
      const idx: number[] = [];
      const c = new Color();
      const v = new Vector3();
      parts.forEach(([colour, centre, r], k) => {
        c.set(colour);
        for (let i = 0; i < n; i++) {
          const o = (k * n + i) * 3;
          pos[o] = up.getX(i) * r[0] + centre[0];
          pos[o + 1] = up.getY(i) * r[1] + centre[1];
          pos[o + 2] = up.getZ(i) * r[2] + centre[2];
          v.set(un.getX(i) / r[0], un.getY(i) / r[1], un.getZ(i) / r[2]).normalize();
          nor[o] = v.x;
          nor[o + 1] = v.y;
          nor[o + 2] = v.z;
          col[o] = c.r;
          col[o + 1] = c.g;
          col[o + 2] = c.b;
        }
        if (ui) for (let i = 0; i < ui.count; i++) idx.push(ui.getX(i) + k * n);
      });
      const g = new BufferGeometry();
      g.setAttribute('position', new BufferAttribute(pos, 3));
      g.setAttribute('normal', new BufferAttribute(nor, 3));
      g.setAttribute('color', new BufferAttribute(col, 3));
      g.setIndex(idx);
      g.computeBoundingSphere();
      return g;
    });
  }

  merged(key: string, parts: readonly EllipsoidPart[], p: Placement = {}): Mesh {
    return this.mesh(this.mergedGeometry(key, parts), this.tinted, p);
  }

  /** A canvas texture in sRGB, owned by the kit; null where no canvas can be made. */
  canvasTexture(w: number, h: number, draw: (ctx: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D) => void): Texture | null {
    const canvas = this.makeCanvas(w, h, this.simplified);
    const ctx = canvas?.getContext('2d') as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null | undefined;
    if (!canvas || !ctx) return null;
    draw(ctx);
    const t = this.own(new CanvasTexture(canvas as HTMLCanvasElement));
    t.colorSpace = SRGBColorSpace;
    return t;
  }

  /**
   * The soft round glow used by shadows and glows: white at 0.9 in the middle,
   * 0.35 at a third of the way out, clear at the edge. Without a canvas the
   * same gradient is computed into a data texture.
   */
  glowTexture(): Texture {
    if (this.glowTex) return this.glowTex;
    const size = 64;
    const drawn = this.canvasTexture(size, size, (ctx) => {
      const g = ctx.createRadialGradient(32, 32, 0, 32, 32, 32);
      g.addColorStop(0, 'rgba(255,255,255,0.9)');
      g.addColorStop(0.35, 'rgba(255,255,255,0.35)');
      g.addColorStop(1, 'rgba(255,255,255,0)');
      ctx.fillStyle = g;
      ctx.fillRect(0, 0, size, size);
    });
    if (drawn) {
      this.glowTex = drawn;
      return drawn;
    }
    const data = new Uint8Array(size * size * 4);
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const d = Math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32;
        const a = d < 0.35 ? 0.9 - (0.55 * d) / 0.35 : Math.max(0, 0.35 * (1 - (d - 0.35) / 0.65));
        data.set([255, 255, 255, Math.round(a * 255)], (y * size + x) * 4);
      }
    }
    const t = this.own(new DataTexture(data, size, size, RGBAFormat));
    t.colorSpace = SRGBColorSpace;
    t.needsUpdate = true;
    this.glowTex = t;
    return t;
  }

  /** A glow sprite; each has its own material because glows are faded one by one. */
  glow(colour: string, p: Placement = {}, opacity = 0.6): Sprite {
    const m = this.own(new SpriteMaterial({ map: this.glowTexture(), color: colour, transparent: true, depthWrite: false, opacity }));
    return place(new Sprite(m), p);
  }

  /** Frees everything the kit made. Safe to call twice. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const x of this.owned) x.dispose();
    this.owned.clear();
    this.geos.clear();
    this.mats.clear();
    this.glowTex = null;
  }
}

/** Euler helper for tables written as (x, y, z) turns. */
export function euler(r: P3): Euler {
  return new Euler(r[0], r[1], r[2]);
}
