// The software tier's rasteriser: draws a three.js scene into typed arrays.
// DOM-free, so it is tested in Node; the renderer around it owns the canvas.
import {
  BackSide,
  Color,
  DoubleSide,
  Layers,
  Matrix3,
  Matrix4,
  SRGBColorSpace,
  Vector3,
  type BufferGeometry,
  type Camera,
  type InstancedMesh,
  type InterleavedBufferAttribute,
  type Material,
  type Mesh,
  type Object3D,
  type Sprite,
  type SpriteMaterial,
  type Texture,
} from 'three';
import { detailFor, hasDetailLevels, pixelsPerUnit } from './detailLevels';
import { softwareBufferSize } from './softwareBufferSize';
import { srgbTable } from './srgbTable';

/** RGBA bytes of a texture picture, rows from the top of the picture. */
export interface TexturePixels {
  data: ArrayLike<number>;
  width: number;
  height: number;
}

/**
 * Reads a texture's picture (a canvas, image or bitmap) into bytes. The DOM
 * wrapper supplies it; pictures that are already bytes never reach it.
 */
export type PictureReader = (picture: unknown) => TexturePixels | null;

/** One sprite for the 2D pass, in buffer pixels. */
export interface SpriteDraw {
  x: number;
  y: number;
  /** Half the side of the square drawn. */
  half: number;
  rotation: number;
  opacity: number;
  picture: unknown;
  /** The picture's texture version: a redrawn picture is a new sprite. */
  version: number;
  /** sRGB bytes of the tint, or null to draw the picture itself. */
  tint: [number, number, number] | null;
}

export interface SoftwareRaster {
  /** Sets the CSS size; returns true when the buffer was reallocated. */
  setSize(width: number, height: number): boolean;
  /** Switches the resolution cap; returns true when the buffer was reallocated. */
  setQuality(lite: boolean): boolean;
  /** Draws meshes into `color`; returns false when no size is set yet. */
  render(scene: Object3D, camera: Camera): boolean;
  /**
   * Places the sprites again over the meshes of the last `render` (their
   * picture and depth are kept); false when there is no such picture yet.
   */
  renderSprites(scene: Object3D, camera: Camera): boolean;
  readonly width: number;
  readonly height: number;
  /** The output picture, width × height RGBA bytes. */
  readonly color: Uint8ClampedArray<ArrayBuffer>;
  readonly depth: Float32Array;
  /** The sprites of the last render, for the 2D pass, in scene order. */
  readonly sprites: readonly SpriteDraw[];
  /**
   * The parts of the picture the last render changed, in buffer pixels:
   * apart from one another, none when it changed nothing.
   */
  readonly changed: readonly PixelRect[];
  /** The next render draws the whole picture afresh. */
  invalidate(): void;
  /** Triangles of the meshes the last render drew or kept (each instance counted). */
  readonly triangles: number;
}

/** A rectangle of buffer pixels: x0, y0 inclusive, x1, y1 exclusive. */
export interface PixelRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

interface CachedTexture {
  version: number;
  pixels: TexturePixels | null;
}

interface DrawItem {
  mesh: Mesh;
  /** What is drawn for the mesh's geometry: itself or a coarser level of it. */
  geometry: BufferGeometry;
  material: Material;
  start: number;
  count: number;
  /** Which of the mesh's items this is (its material groups in order). */
  ordinal: number;
  drawn: Drawn | null;
}

/**
 * What one draw item put on the picture, so that an item that has not moved
 * visibly is drawn again from the same numbers, and only where the picture
 * changes around it.
 */
interface Drawn {
  material: Material;
  start: number;
  count: number;
  /** Vertex work of the pose on the picture; null for instanced meshes, worked out afresh each frame. */
  work: Float32Array | null;
  /** The next pose is worked out here; the two swap when it is drawn. */
  spare: Float32Array | null;
  world: Float64Array;
  mvp: Float64Array;
  /** The material's and geometry's numbers that change the picture (STATE of them). */
  state: Float64Array;
  /** The objects behind those numbers: geometry, texture, index and attributes. */
  refs: unknown[];
  tex: TexturePixels | null;
  wind: number;
  /** The nearest depth of its vertices; -Infinity where unknown (instanced meshes). */
  zNear: number;
  /**
   * Corners (offsets into `work`) of the triangles that face the eye, three a
   * triangle; `faceCount` of them are in use, -1 until the pose is first drawn.
   */
  faces: Int32Array;
  faceCount: number;
  /** Pixels it may cover: x0, y0 inclusive, x1, y1 exclusive. */
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  seen: number;
}

const STATE = 21;

// Anything the material interfaces leave optional that the rasteriser reads.
type AnyMaterial = Material & {
  color?: Color;
  map?: Texture | null;
  emissive?: Color;
  emissiveIntensity?: number;
  isMeshStandardMaterial?: boolean;
};

const FLOATS_PER_VERTEX = 8;

/**
 * The program's own rasteriser: draws a three.js scene into typed arrays with
 * per-vertex lighting from fixed coefficients that stand in for the desk
 * lights. It is the pet's picture on machines without usable WebGL, so it
 * favours speed over fidelity: no clipping, flat-interpolated sRGB colours,
 * nearest texels, sprites left to the canvas 2D pass.
 */
/**
 * `still` is how far (buffer pixels) a part's vertices may drift before it is
 * drawn again: a part that moved less keeps the pixels of its last drawn pose,
 * as a frame that would show nothing new is not drawn at all. 0 redraws any
 * change.
 */
export function createSoftwareRaster(readPicture: PictureReader, lite = false, still = 0): SoftwareRaster {
  const srgb = srgbTable();
  const textures = new WeakMap<Texture, CachedTexture>();
  let mode = lite;
  let cssW = 0;
  let cssH = 0;
  let width = 0;
  let height = 0;
  let color: Uint8ClampedArray<ArrayBuffer> = new Uint8ClampedArray(0);
  let words = new Uint32Array(0);
  let depth = new Float32Array(0);
  let work = new Float32Array(0);
  const sprites: SpriteDraw[] = [];
  const littleEndian = LITTLE_ENDIAN;

  const viewProj = new Matrix4();
  const mvp = new Matrix4();
  const world = new Matrix4();
  const instance = new Matrix4();
  const normalMat = new Matrix3();
  const base = new Color();
  const tmpV = new Vector3();
  const tmpView = new Vector3();
  const tmpC = new Color();

  const opaque: DrawItem[] = [];
  const transparent: DrawItem[] = [];
  // The draw items of every frame, kept for the next: a frame's items are
  // the first `itemsUsed` of them.
  const itemPool: DrawItem[] = [];
  let itemsUsed = 0;
  const spriteObjects: Sprite[] = [];
  // What each mesh's items drew, for redrawing only what changed.
  const drawnItems = new Map<Mesh, Drawn[]>();
  const stateNow = new Float64Array(STATE);
  const refsNow: unknown[] = [null, null, null, null, null, null, null];
  let frame = 0;
  let triangles = 0;
  let whole = true;
  // The rectangles changed this frame (x1, y1 exclusive), and the one being
  // rasterised (inclusive).
  const changed: PixelRect[] = [];
  let cx0 = 0;
  let cy0 = 0;
  let cx1 = -1;
  let cy1 = -1;

  // Whether `color` and `depth` hold a rendered picture of the current size.
  let pictured = false;

  function resize(): boolean {
    if (cssW === 0 || cssH === 0) return false;
    const size = softwareBufferSize(cssW, cssH, mode);
    if (size.width === width && size.height === height) return false;
    pictured = false;
    width = size.width;
    height = size.height;
    color = new Uint8ClampedArray(width * height * 4);
    words = new Uint32Array(color.buffer);
    depth = new Float32Array(width * height);
    whole = true;
    return true;
  }

  function texturePixels(tex: Texture): TexturePixels | null {
    const cached = textures.get(tex);
    if (cached && cached.version === tex.version) return cached.pixels;
    const pixels = readTexture(tex, readPicture);
    textures.set(tex, { version: tex.version, pixels });
    return pixels;
  }

  // The level each mesh was last drawn at, kept while it stays near the bound.
  const levelOf = new WeakMap<Mesh, BufferGeometry>();

  /** The coarsest of the mesh's geometry levels that looks the same at its drawn size. */
  function detailOf(mesh: Mesh): BufferGeometry {
    const source = mesh.geometry;
    if (!hasDetailLevels(source)) return source;
    const density = pixelsPerUnit(mesh, viewProj, cameraProjY, height);
    if (!(density > 0)) return source;
    const level = detailFor(source, density, levelOf.get(mesh) ?? null);
    levelOf.set(mesh, level);
    return level;
  }

  function collectSprite(obj: Object3D): void {
    if ((obj as Sprite).isSprite && obj.layers.test(cameraLayers)) spriteObjects.push(obj as Sprite);
  }

  function collect(obj: Object3D): void {
    if (!obj.layers.test(cameraLayers)) return;
    if ((obj as Sprite).isSprite) {
      spriteObjects.push(obj as Sprite);
      return;
    }
    const mesh = obj as Mesh;
    if (!mesh.isMesh) return;
    const geometry = (mesh as InstancedMesh).isInstancedMesh ? mesh.geometry : detailOf(mesh);
    const index = geometry.index;
    const position = geometry.getAttribute('position');
    if (!position) return;
    const total = index ? index.count : position.count;
    // Whole numbers kept as integers (`| 0`): the draw range's count is
    // Infinity by default, and the minimum worked out in doubles would make
    // the items' fields doubles one frame and integers the next.
    const rangeStart = Math.max(0, geometry.drawRange.start) | 0;
    const rangeEnd = Math.min(total, rangeStart + geometry.drawRange.count) | 0;
    let ordinal = 0;
    const add = (material: Material | undefined, start: number, end: number): void => {
      if (!material || !material.visible || end <= start) return;
      let item = itemPool[itemsUsed];
      if (item === undefined) {
        item = { mesh, geometry, material, start, count: end - start, ordinal, drawn: null };
        itemPool.push(item);
      } else {
        item.mesh = mesh;
        item.geometry = geometry;
        item.material = material;
        item.start = start;
        item.count = end - start;
        item.ordinal = ordinal;
        item.drawn = null;
      }
      itemsUsed++;
      ordinal++;
      (material.transparent ? transparent : opaque).push(item);
      triangles += (((end - start) / 3) | 0) * ((mesh as InstancedMesh).isInstancedMesh ? (mesh as InstancedMesh).count : 1);
    };
    if (Array.isArray(mesh.material)) {
      for (const g of geometry.groups) {
        const s = Math.max(rangeStart, g.start) | 0;
        add(mesh.material[g.materialIndex ?? 0], s, Math.min(rangeEnd, g.start + g.count) | 0);
      }
    } else {
      add(mesh.material, rangeStart, rangeEnd);
    }
  }

  function drawItem(item: DrawItem): void {
    const { mesh, material } = item;
    const m = material as AnyMaterial;
    const inst = mesh as InstancedMesh;
    if (inst.isInstancedMesh) {
      for (let i = 0; i < inst.count; i++) {
        inst.getMatrixAt(i, instance);
        world.multiplyMatrices(mesh.matrixWorld, instance);
        if (inst.instanceColor) inst.getColorAt(i, base);
        else base.copy(m.color ?? WHITE);
        drawGeometry(item.geometry, m, item.start, item.count);
      }
    } else {
      world.copy(mesh.matrixWorld);
      base.copy(m.color ?? WHITE);
      drawGeometry(item.geometry, m, item.start, item.count);
    }
  }

  /** Forgets what a mesh drew with items it no longer has, adding where they were to the changed rectangles. */
  function dropUnseen(list: Drawn[], mesh: Mesh): void {
    let kept = 0;
    for (let i = 0; i < list.length; i++) {
      const d = list[i]!;
      if (d.seen === frame) kept++;
      else addChanged(d);
    }
    // this frame's items are the first ones (their ordinals), the rest are gone
    if (kept === 0) drawnItems.delete(mesh);
    else list.length = kept;
  }

  /** Adds what `d` covers to this frame's changed rectangles. */
  function addChanged(d: Drawn): void {
    if (d.x0 >= d.x1 || d.y0 >= d.y1) return;
    addRect(changed, d.x0, d.y0, d.x1, d.y1);
  }

  /** Sets `d`'s pixel rectangle from the screen positions in `V`, widened to take in what it had. */
  function coverOf(d: Drawn, V: Float32Array, n: number, keep: boolean): void {
    let lx = Infinity;
    let ly = Infinity;
    let hx = -Infinity;
    let hy = -Infinity;
    let lz = Infinity;
    for (let i = 0; i < n; i++) {
      const o = i * FLOATS_PER_VERTEX;
      const x = V[o]!;
      if (x !== x) continue; // behind the eye: its triangles are dropped
      const y = V[o + 1]!;
      const z = V[o + 2]!;
      if (x < lx) lx = x;
      if (x > hx) hx = x;
      if (y < ly) ly = y;
      if (y > hy) hy = y;
      if (z < lz) lz = z;
    }
    d.zNear = keep ? -Infinity : lz;
    let x0 = Math.max(0, Math.ceil(lx));
    let y0 = Math.max(0, Math.ceil(ly));
    let x1 = Math.min(width, Math.floor(hx) + 1);
    let y1 = Math.min(height, Math.floor(hy) + 1);
    if (keep && d.x0 < d.x1 && d.y0 < d.y1) {
      if (x0 >= x1 || y0 >= y1) [x0, y0, x1, y1] = [d.x0, d.y0, d.x1, d.y1];
      else {
        x0 = Math.min(x0, d.x0);
        y0 = Math.min(y0, d.y0);
        x1 = Math.max(x1, d.x1);
        y1 = Math.max(y1, d.y1);
      }
    }
    d.x0 = x0;
    d.y0 = y0;
    d.x1 = x1;
    d.y1 = y1;
  }

  function newDrawn(item: DrawItem): Drawn {
    return {
      material: item.material,
      start: item.start,
      count: item.count,
      work: null,
      spare: null,
      world: new Float64Array(16),
      mvp: new Float64Array(16),
      state: new Float64Array(STATE).fill(NaN),
      // as long as `refsNow` from the start, so that filling it never changes its kind
      refs: [null, null, null, null, null, null, null],
      tex: null,
      wind: 1,
      faces: NO_FACES,
      faceCount: 0,
      zNear: -Infinity,
      x0: 0,
      y0: 0,
      x1: 0,
      y1: 0,
      seen: 0,
    };
  }

  /**
   * Works out what an item will draw this frame and widens the changed
   * rectangle by where it was and where it goes when that differs from what
   * is on the picture.
   */
  function prepare(item: DrawItem, place: number): void {
    const { mesh, material } = item;
    let list = drawnItems.get(mesh);
    if (!list) {
      list = [];
      drawnItems.set(mesh, list);
    }
    let d = list[item.ordinal];
    if (!d || d.material !== material || d.start !== item.start || d.count !== item.count) {
      if (d) addChanged(d);
      d = newDrawn(item);
      list[item.ordinal] = d;
    }
    d.seen = frame;
    item.drawn = d;
    const m = material as AnyMaterial;
    const geometry = item.geometry;
    const position = geometry.getAttribute('position');
    const n = position.count;
    if (work.length < n * FLOATS_PER_VERTEX) work = new Float32Array(Math.max(n, 1024) * FLOATS_PER_VERTEX * 2);
    const inst = mesh as InstancedMesh;
    if (inst.isInstancedMesh) {
      // Redrawn every frame: where it was and where each instance goes now.
      addChanged(d);
      d.work = null;
      d.x0 = d.y0 = d.x1 = d.y1 = 0;
      const P = packed(position);
      for (let i = 0; i < inst.count; i++) {
        inst.getMatrixAt(i, instance);
        world.multiplyMatrices(mesh.matrixWorld, instance);
        mvp.multiplyMatrices(viewProj, world);
        projectVertices(work, P, position.itemSize, n, mvp.elements, width / 2, height / 2);
        coverOf(d, work, n, i > 0);
      }
      addChanged(d);
      return;
    }

    world.copy(mesh.matrixWorld);
    base.copy(m.color ?? WHITE);
    mvp.multiplyMatrices(viewProj, world);
    const lit = m.isMeshStandardMaterial === true;
    const normalAttr = lit ? geometry.getAttribute('normal') : undefined;
    const colorAttr = m.vertexColors ? geometry.getAttribute('color') : undefined;
    const map = m.map && m.map.image ? m.map : null;
    const uvAttr = map ? geometry.getAttribute('uv') : undefined;
    const index = geometry.index;
    const st = stateNow;
    st[0] = base.r;
    st[1] = base.g;
    st[2] = base.b;
    const k = lit && m.emissive ? (m.emissiveIntensity ?? 1) : 0;
    st[3] = k ? m.emissive!.r * k : 0;
    st[4] = k ? m.emissive!.g * k : 0;
    st[5] = k ? m.emissive!.b * k : 0;
    st[6] = m.opacity;
    st[7] = m.alphaTest;
    st[8] = m.side;
    st[9] = m.depthWrite ? 1 : 0;
    st[10] = m.version;
    st[11] = map ? map.version : -1;
    st[12] = attributeVersion(position);
    st[13] = normalAttr ? attributeVersion(normalAttr) : -1;
    st[14] = colorAttr ? attributeVersion(colorAttr) : -1;
    st[15] = uvAttr ? attributeVersion(uvAttr) : -1;
    st[16] = index ? index.version : -1;
    st[17] = (lit ? 1 : 0) + (m.vertexColors ? 2 : 0) + (m.transparent ? 4 : 0);
    st[18] = n;
    // the drawing order: where overlapping parts tie or blend, it decides
    st[19] = mesh.renderOrder;
    st[20] = place;
    const refs = refsNow;
    refs[0] = geometry;
    refs[1] = map;
    refs[2] = index;
    refs[3] = position;
    refs[4] = normalAttr ?? null;
    refs[5] = colorAttr ?? null;
    refs[6] = uvAttr ?? null;
    const tex = map ? texturePixels(map) : null;
    const same = d.work !== null && d.tex === tex && sameNumbers(d.state, st, STATE) && sameRefs(d.refs, refs);
    if (same && sameNumbers(d.world, world.elements, 16) && sameNumbers(d.mvp, mvp.elements, 16)) return;

    const P = packed(position);
    const hw = width / 2;
    const hh = height / 2;
    const size = n * FLOATS_PER_VERTEX;
    const next = d.spare && d.spare.length === size ? d.spare : new Float32Array(size);
    d.spare = next;
    projectVertices(next, P, position.itemSize, n, mvp.elements, hw, hh);
    if (same && d.work!.length === size && still > 0 && within(next, d.work!, n, still)) return;

    addChanged(d);
    d.state.set(st);
    for (let i = 0; i < refs.length; i++) d.refs[i] = refs[i];
    d.world.set(world.elements);
    d.mvp.set(mvp.elements);
    d.tex = tex;
    if (map && !tex) {
      // a texture whose picture is not ready draws nothing yet
      d.work = NO_NUMBERS;
      d.x0 = d.y0 = d.x1 = d.y1 = 0;
      return;
    }
    let er = 0;
    let eg = 0;
    let eb = 0;
    if (k) {
      er = st[3]!;
      eg = st[4]!;
      eb = st[5]!;
    }
    if (lit) normalMat.getNormalMatrix(world);
    const normals = normalAttr ? packed(normalAttr) : null;
    const colors = colorAttr ? packed(colorAttr) : null;
    const uvs = uvAttr ? packed(uvAttr) : null;
    shadeVertices(next, n, colors ?? NO_NUMBERS, colorAttr ? colorAttr.itemSize : 0, lit, normals ?? NO_NUMBERS, normalAttr ? normalAttr.itemSize : 0, normalMat.elements, er, eg, eb);
    if (uvs) copyUvs(next, n, uvs, uvAttr!.itemSize);
    d.spare = d.work && d.work.length === size ? d.work : null;
    d.work = next;
    let wind = world.determinant() < 0 ? -1 : 1;
    if (m.side === BackSide) wind = -wind;
    d.wind = wind;
    d.faceCount = -1;
    coverOf(d, d.work, n, false);
    addChanged(d);
  }

  /**
   * Draws `d`'s pose for the first time, keeping the triangles that can draw
   * anything, so each later rectangle and frame that draws the same pose
   * walks only those.
   */
  function cullAndDraw(
    d: Drawn,
    idx: Uint32Array,
    start: number,
    end: number,
    cull: boolean,
    plain: boolean,
    tex: TexturePixels | null,
    opacity: number,
    alphaTest: number,
    writeDepth: boolean,
  ): void {
    const V = d.work!;
    const wind = d.wind;
    let F = d.faces;
    let k = 0;
    for (let t = start; t < end; t += 3) {
      const a = idx[t]! * FLOATS_PER_VERTEX;
      const b = idx[t + 1]! * FLOATS_PER_VERTEX;
      const c = idx[t + 2]! * FLOATS_PER_VERTEX;
      const x0 = V[a]!;
      const y0 = V[a + 1]!;
      const area = (V[b]! - x0) * (V[c + 1]! - y0) - (V[c]! - x0) * (V[b + 1]! - y0);
      if (!(Math.abs(area) >= 0.0001)) continue; // also drops poisoned vertices
      if (cull && area * wind >= 0) continue;
      if (k + 3 > F.length) {
        // about half of a closed part faces the eye
        const grown = new Int32Array(Math.max(k + 3, Math.ceil((end - start + 2) / 3 / 2) * 3, Math.ceil(F.length * 1.5 / 3) * 3));
        grown.set(F.subarray(0, k));
        F = d.faces = grown;
      }
      F[k] = a;
      F[k + 1] = b;
      F[k + 2] = c;
      k += 3;
      if (plain) rasterPlain(V, a, b, c, writeDepth);
      else rasterise(V, a, b, c, tex, opacity, alphaTest, writeDepth);
    }
    d.faceCount = k;
  }

  /**
   * Whether everything already drawn where `d` reaches into the rectangle
   * being redrawn lies nearer than any of its vertices, so that no pixel of
   * it can pass the depth test. The margin covers the rounding of
   * interpolated and stored depths; it only lets a hidden part be drawn.
   */
  function hidden(d: Drawn): boolean {
    const limit = d.zNear - 1e-6;
    if (!(limit > -Infinity)) return false;
    const x0 = d.x0 > cx0 ? d.x0 : cx0;
    const x1 = d.x1 - 1 < cx1 ? d.x1 - 1 : cx1;
    const y0 = d.y0 > cy0 ? d.y0 : cy0;
    const y1 = d.y1 - 1 < cy1 ? d.y1 - 1 : cy1;
    const D = depth;
    for (let y = y0; y <= y1; y++) {
      const row = y * width;
      for (let p = row + x0, end = row + x1; p <= end; p++) if (D[p]! > limit) return false;
    }
    return true;
  }

  /** Draws a prepared item into the rectangle being redrawn. */
  function drawPrepared(item: DrawItem): void {
    const d = item.drawn!;
    if (d.x1 <= cx0 || d.x0 > cx1 || d.y1 <= cy0 || d.y0 > cy1) return;
    if (d.work === null) {
      drawItem(item);
      return;
    }
    if (d.work.length === 0 || hidden(d)) return;
    const m = item.material as AnyMaterial;
    const tex = d.tex;
    const opacity = m.opacity;
    const alphaTest = m.alphaTest;
    if (!tex && opacity === 1 && alphaTest > 1) return; // nothing can pass the test
    const plain = !tex && opacity === 1 && littleEndian;
    if (d.faceCount < 0) {
      const geometry = item.geometry;
      const idx = indices(geometry, geometry.getAttribute('position').count);
      cullAndDraw(d, idx, item.start, item.start + item.count - 2, m.side !== DoubleSide, plain, tex, opacity, alphaTest, m.depthWrite);
    } else {
      drawFaces(d.work, d.faces, d.faceCount, plain, tex, opacity, alphaTest, m.depthWrite);
    }
  }

  function drawGeometry(geometry: BufferGeometry, m: AnyMaterial, start: number, count: number): void {
    const position = geometry.getAttribute('position');
    const n = position.count;
    const P = packed(position);
    const ps = position.itemSize;
    if (work.length < n * FLOATS_PER_VERTEX) work = new Float32Array(Math.max(n, 1024) * FLOATS_PER_VERTEX * 2);
    const V = work;
    mvp.multiplyMatrices(viewProj, world);
    const hw = width / 2;
    const hh = height / 2;
    const lit = m.isMeshStandardMaterial === true;
    const normalAttr = lit ? geometry.getAttribute('normal') : undefined;
    const normals = normalAttr ? packed(normalAttr) : null;
    const ns = normalAttr ? normalAttr.itemSize : 0;
    const colorAttr = m.vertexColors ? geometry.getAttribute('color') : undefined;
    const colors = colorAttr ? packed(colorAttr) : null;
    const cs = colorAttr ? colorAttr.itemSize : 0;
    const map = m.map && m.map.image ? m.map : null;
    const uvAttr = map ? geometry.getAttribute('uv') : undefined;
    const uvs = uvAttr ? packed(uvAttr) : null;
    const us = uvAttr ? uvAttr.itemSize : 0;
    const tex = map ? texturePixels(map) : null;
    if (map && !tex) return; // a texture whose picture is not ready draws nothing yet
    let er = 0;
    let eg = 0;
    let eb = 0;
    if (lit && m.emissive) {
      const k = m.emissiveIntensity ?? 1;
      er = m.emissive.r * k;
      eg = m.emissive.g * k;
      eb = m.emissive.b * k;
    }
    if (lit) normalMat.getNormalMatrix(world);

    // Each stage is its own small function over typed arrays of one kind, so
    // the engine keeps them optimised across the rig's many geometries.
    projectVertices(V, P, ps, n, mvp.elements, hw, hh);
    shadeVertices(V, n, colors ?? NO_NUMBERS, cs, lit, normals ?? NO_NUMBERS, ns, normalMat.elements, er, eg, eb);
    if (uvs) copyUvs(V, n, uvs, us);

    const idx = indices(geometry, n);
    let wind = world.determinant() < 0 ? -1 : 1;
    if (m.side === BackSide) wind = -wind;
    const cull = m.side !== DoubleSide;
    const opacity = m.opacity;
    const alphaTest = m.alphaTest;
    const writeDepth = m.depthWrite;
    if (!tex && opacity === 1 && alphaTest > 1) return; // nothing can pass the test
    const plain = !tex && opacity === 1 && littleEndian;
    drawTriangles(V, idx, start, start + count - 2, wind, cull, plain, tex, opacity, alphaTest, writeDepth);
  }

  /** Screen x, y (pixel centres at integers) and depth of each vertex; NaN x for one behind the eye. */
  function projectVertices(V: Float32Array, P: Float32Array, ps: number, n: number, e: number[], hw: number, hh: number): void {
    for (let i = 0; i < n; i++) {
      const o = i * FLOATS_PER_VERTEX;
      const pi = i * ps;
      const x = P[pi]!;
      const y = P[pi + 1]!;
      const z = P[pi + 2]!;
      const cw = e[3]! * x + e[7]! * y + e[11]! * z + e[15]!;
      if (cw <= 0) {
        // behind the eye: poison the vertex so its triangles are dropped
        V[o] = NaN;
        continue;
      }
      const iw = 1 / cw;
      V[o] = ((e[0]! * x + e[4]! * y + e[8]! * z + e[12]!) * iw + 1) * hw - 0.5;
      V[o + 1] = (1 - (e[1]! * x + e[5]! * y + e[9]! * z + e[13]!) * iw) * hh - 0.5;
      V[o + 2] = (e[2]! * x + e[6]! * y + e[10]! * z + e[14]!) * iw;
    }
  }

  /** The lit sRGB colour of each vertex from the base colour, vertex colours and normals. */
  function shadeVertices(
    V: Float32Array,
    n: number,
    colors: Float32Array,
    cs: number,
    lit: boolean,
    normals: Float32Array,
    ns: number,
    ne: number[],
    er: number,
    eg: number,
    eb: number,
  ): void {
    const hasColors = cs > 0;
    const hasNormals = ns > 0;
    const br = base.r;
    const bg = base.g;
    const bb = base.b;
    for (let i = 0; i < n; i++) {
      const o = i * FLOATS_PER_VERTEX;
      let r = br;
      let g = bg;
      let b = bb;
      if (hasColors) {
        const ci = i * cs;
        r *= colors[ci]!;
        g *= colors[ci + 1]!;
        b *= colors[ci + 2]!;
      }
      if (lit) {
        let nx = 0;
        let ny = 0;
        let nz = 0;
        if (hasNormals) {
          const ni = i * ns;
          const ax = normals[ni]!;
          const ay = normals[ni + 1]!;
          const az = normals[ni + 2]!;
          nx = ne[0]! * ax + ne[3]! * ay + ne[6]! * az;
          ny = ne[1]! * ax + ne[4]! * ay + ne[7]! * az;
          nz = ne[2]! * ax + ne[5]! * ay + ne[8]! * az;
          const len = Math.sqrt(nx * nx + ny * ny + nz * nz);
          if (len > 0) {
            nx /= len;
            ny /= len;
            nz /= len;
          }
        }
        const a = Math.max(0, -0.46 * nx + 0.68 * ny + 0.57 * nz);
        const bk = Math.max(0, 0.61 * nx + 0.22 * ny - 0.76 * nz);
        const gl = Math.max(0, -0.263 * nx + 0.417 * ny + 0.87 * nz);
        // gl^32 by squaring: a power per vertex is the stage's biggest cost
        const g2 = gl * gl;
        const g4 = g2 * g2;
        const g8 = g4 * g4;
        const g16 = g8 * g8;
        const hl = 0.172 * g16 * g16;
        r = r * (0.41 + 0.044 * ny + 0.605 * a + 0.306 * bk) + hl + er;
        g = g * (0.368 + 0.084 * ny + 0.534 * a + 0.45 * bk) + hl + eg;
        b = b * (0.502 + 0.49 * a + 0.64 * bk) + hl + eb;
      }
      V[o + 3] = srgb[clampIndex(r)]!;
      V[o + 4] = srgb[clampIndex(g)]!;
      V[o + 5] = srgb[clampIndex(b)]!;
    }
  }

  function copyUvs(V: Float32Array, n: number, uvs: Float32Array, us: number): void {
    for (let i = 0; i < n; i++) {
      const o = i * FLOATS_PER_VERTEX;
      const ui = i * us;
      V[o + 6] = uvs[ui]!;
      V[o + 7] = 1 - uvs[ui + 1]!;
    }
  }

  /** Culls and rasterises the triangles whose first corners lie in start .. end − 1. */
  function drawTriangles(
    V: Float32Array,
    idx: Uint32Array,
    start: number,
    end: number,
    wind: number,
    cull: boolean,
    plain: boolean,
    tex: TexturePixels | null,
    opacity: number,
    alphaTest: number,
    writeDepth: boolean,
  ): void {
    for (let t = start; t < end; t += 3) {
      const a = idx[t]! * FLOATS_PER_VERTEX;
      const b = idx[t + 1]! * FLOATS_PER_VERTEX;
      const c = idx[t + 2]! * FLOATS_PER_VERTEX;
      const x0 = V[a]!;
      const y0 = V[a + 1]!;
      const x1 = V[b]!;
      const y1 = V[b + 1]!;
      const x2 = V[c]!;
      const y2 = V[c + 1]!;
      const area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
      if (!(Math.abs(area) >= 0.0001)) continue; // also drops poisoned vertices
      if (cull && area * wind >= 0) continue;
      if (plain) rasterPlain(V, a, b, c, writeDepth);
      else rasterise(V, a, b, c, tex, opacity, alphaTest, writeDepth);
    }
  }

  /** Rasterises triangles kept by `cullAndDraw`. */
  function drawFaces(
    V: Float32Array,
    F: Int32Array,
    n: number,
    plain: boolean,
    tex: TexturePixels | null,
    opacity: number,
    alphaTest: number,
    writeDepth: boolean,
  ): void {
    for (let i = 0; i < n; i += 3) {
      const a = F[i]!;
      const b = F[i + 1]!;
      const c = F[i + 2]!;
      if (plain) rasterPlain(V, a, b, c, writeDepth);
      else rasterise(V, a, b, c, tex, opacity, alphaTest, writeDepth);
    }
  }

  /**
   * The common case, most of the pet: opaque and untextured. Rows are cut to
   * the exact span inside the triangle, so only depth is tested per pixel.
   */
  function rasterPlain(V: Float32Array, a: number, b: number, c: number, writeDepth: boolean): void {
    const x0 = V[a]!;
    const y0 = V[a + 1]!;
    const x1 = V[b]!;
    const y1 = V[b + 1]!;
    const x2 = V[c]!;
    const y2 = V[c + 1]!;
    // Worked out here as the callers do, not passed: a number handed to a call
    // may arrive as an integer one time and a double the next, and each change
    // makes the engine compile this function again.
    const area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    let minX = Math.ceil(x0 < x1 ? (x0 < x2 ? x0 : x2) : x1 < x2 ? x1 : x2);
    let maxX = Math.floor(x0 > x1 ? (x0 > x2 ? x0 : x2) : x1 > x2 ? x1 : x2);
    let minY = Math.ceil(y0 < y1 ? (y0 < y2 ? y0 : y2) : y1 < y2 ? y1 : y2);
    let maxY = Math.floor(y0 > y1 ? (y0 > y2 ? y0 : y2) : y1 > y2 ? y1 : y2);
    // The outer numbers are read once here: read first in a branch rarely
    // taken, each would send the engine back from its optimised code.
    const lastX = width - 1;
    const lastY = height - 1;
    const rx0 = cx0;
    const ry0 = cy0;
    const rx1 = cx1;
    const ry1 = cy1;
    const edge = EDGE;
    if (minX < 0) minX = 0;
    if (minY < 0) minY = 0;
    if (maxX > lastX) maxX = lastX;
    if (maxY > lastY) maxY = lastY;
    if (minX > maxX || minY > maxY) return;
    // Inside the buffer now: whole numbers the engine can keep as integers.
    minX |= 0;
    maxX |= 0;
    minY |= 0;
    maxY |= 0;
    // Only the changed rectangle is drawn. The row's numbers are still worked
    // out from the triangle's own first column and stepped across the part
    // left out, so each pixel gets exactly the value a whole redraw gives it.
    if (maxX < rx0 || minX > rx1 || maxY < ry0 || minY > ry1) return;
    const yFrom = minY > ry0 ? minY : ry0;
    const yTo = maxY < ry1 ? maxY : ry1;
    const kLo = rx0 - minX;
    const kHi = rx1 - minX;
    const inv = 1 / area;
    const ax = (y1 - y2) * inv;
    const bx = (y2 - y0) * inv;
    const cx = (y0 - y1) * inv;
    const z0 = V[a + 2]!;
    const z1 = V[b + 2]!;
    const z2 = V[c + 2]!;
    const r0 = V[a + 3]!;
    const r1 = V[b + 3]!;
    const r2 = V[c + 3]!;
    const g0 = V[a + 4]!;
    const g1 = V[b + 4]!;
    const g2 = V[c + 4]!;
    const b0 = V[a + 5]!;
    const b1 = V[b + 5]!;
    const b2 = V[c + 5]!;
    const zx = ax * z0 + bx * z1 + cx * z2;
    const rx = ax * r0 + bx * r1 + cx * r2;
    const gx = ax * g0 + bx * g1 + cx * g2;
    const blx = ax * b0 + bx * b1 + cx * b2;
    const iax = 1 / ax;
    const ibx = 1 / bx;
    const icx = 1 / cx;
    const W = words;
    const D = depth;
    const bufW = width;
    const span = maxX - minX;
    for (let y = yFrom; y <= yTo; y++) {
      const ra = ((x2 - x1) * (y - y1) - (y2 - y1) * (minX - x1)) * inv;
      const rb = ((x0 - x2) * (y - y2) - (y0 - y2) * (minX - x2)) * inv;
      const rc = ((x1 - x0) * (y - y0) - (y1 - y0) * (minX - x0)) * inv;
      let k0 = 0;
      let k1 = span;
      if (ax > 0) {
        const k = Math.ceil((edge - ra) * iax);
        if (k > k0) k0 = k;
      } else if (ax < 0) {
        const k = Math.floor((edge - ra) * iax);
        if (k < k1) k1 = k;
      } else if (ra < edge) continue;
      if (bx > 0) {
        const k = Math.ceil((edge - rb) * ibx);
        if (k > k0) k0 = k;
      } else if (bx < 0) {
        const k = Math.floor((edge - rb) * ibx);
        if (k < k1) k1 = k;
      } else if (rb < edge) continue;
      if (cx > 0) {
        const k = Math.ceil((edge - rc) * icx);
        if (k > k0) k0 = k;
      } else if (cx < 0) {
        const k = Math.floor((edge - rc) * icx);
        if (k < k1) k1 = k;
      } else if (rc < edge) continue;
      if (k0 > k1) continue;
      const wa = ra + ax * k0;
      const wb = rb + bx * k0;
      const wc = rc + cx * k0;
      let z = wa * z0 + wb * z1 + wc * z2;
      let sr = wa * r0 + wb * r1 + wc * r2 + 0.5;
      let sg = wa * g0 + wb * g1 + wc * g2 + 0.5;
      let sb = wa * b0 + wb * b1 + wc * b2 + 0.5;
      // 0 <= k0 <= k1 <= span here
      let s = k0 | 0;
      for (; s < kLo; s++, z += zx, sr += rx, sg += gx, sb += blx);
      const e = k1 < kHi ? k1 | 0 : kHi;
      if (s > e) continue;
      let p = y * bufW + minX + s;
      const end = y * bufW + minX + e;
      if (writeDepth) {
        for (; p <= end; p++, z += zx, sr += rx, sg += gx, sb += blx) {
          if (!(z < D[p]!)) continue;
          D[p] = z;
          W[p] = 0xff000000 | (sb << 16) | (sg << 8) | sr;
        }
      } else {
        for (; p <= end; p++, z += zx, sr += rx, sg += gx, sb += blx) {
          if (!(z < D[p]!)) continue;
          W[p] = 0xff000000 | (sb << 16) | (sg << 8) | sr;
        }
      }
    }
  }

  function rasterise(
    V: Float32Array,
    a: number,
    b: number,
    c: number,
    tex: TexturePixels | null,
    opacity: number,
    alphaTest: number,
    writeDepth: boolean,
  ): void {
    const x0 = V[a]!;
    const y0 = V[a + 1]!;
    const x1 = V[b]!;
    const y1 = V[b + 1]!;
    const x2 = V[c]!;
    const y2 = V[c + 1]!;
    const area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0); // as in rasterPlain
    let minX = Math.ceil(Math.min(x0, x1, x2));
    let maxX = Math.floor(Math.max(x0, x1, x2));
    let minY = Math.ceil(Math.min(y0, y1, y2));
    let maxY = Math.floor(Math.max(y0, y1, y2));
    // The outer numbers are read once here: read first in a branch rarely
    // taken, each would send the engine back from its optimised code.
    const lastX = width - 1;
    const lastY = height - 1;
    const rx0 = cx0;
    const ry0 = cy0;
    const rx1 = cx1;
    const ry1 = cy1;
    const edge = EDGE;
    const inv255 = INV255;
    if (minX < 0) minX = 0;
    if (minY < 0) minY = 0;
    if (maxX > lastX) maxX = lastX;
    if (maxY > lastY) maxY = lastY;
    if (minX > maxX || minY > maxY) return;
    minX |= 0;
    maxX |= 0;
    minY |= 0;
    maxY |= 0;
    // Clipped to the changed rectangle as in rasterPlain.
    if (maxX < rx0 || minX > rx1 || maxY < ry0 || minY > ry1) return;
    const yFrom = minY > ry0 ? minY : ry0;
    const yTo = maxY < ry1 ? maxY : ry1;
    const kLo = rx0 - minX;
    const kHi = rx1 - minX;

    const inv = 1 / area;
    // Step of each vertex weight from one pixel to the next along a row.
    const ax = -(y2 - y1) * inv;
    const bx = -(y0 - y2) * inv;
    const cx = -(y1 - y0) * inv;
    const iax = 1 / ax;
    const ibx = 1 / bx;
    const icx = 1 / cx;
    const z0 = V[a + 2]!;
    const z1 = V[b + 2]!;
    const z2 = V[c + 2]!;
    const r0 = V[a + 3]!;
    const r1 = V[b + 3]!;
    const r2 = V[c + 3]!;
    const g0 = V[a + 4]!;
    const g1 = V[b + 4]!;
    const g2 = V[c + 4]!;
    const b0 = V[a + 5]!;
    const b1 = V[b + 5]!;
    const b2 = V[c + 5]!;
    const u0 = V[a + 6]!;
    const u1 = V[b + 6]!;
    const u2 = V[c + 6]!;
    const v0 = V[a + 7]!;
    const v1 = V[b + 7]!;
    const v2 = V[c + 7]!;
    const tw = tex ? tex.width : 0;
    const th = tex ? tex.height : 0;
    const td = tex ? tex.data : null;
    // An opaque texel on white corners is the texel itself (the colour comes
    // within far less than half a level of it), so it is copied as one word.
    const copy =
      tex !== null &&
      opacity === 1 &&
      alphaTest <= 1 &&
      r0 === 255 && r1 === 255 && r2 === 255 && g0 === 255 && g1 === 255 && g2 === 255 && b0 === 255 && b1 === 255 && b2 === 255
        ? texelWords(tex)
        : null;
    const W = words;
    const bufW = width;
    const rowBase = minX;
    const px = color;
    const D = depth;
    // Every interpolated value is linear along a row: step it with one add.
    const zx = ax * z0 + bx * z1 + cx * z2;
    const rx = ax * r0 + bx * r1 + cx * r2;
    const gx = ax * g0 + bx * g1 + cx * g2;
    const blx = ax * b0 + bx * b1 + cx * b2;
    const ux = ax * u0 + bx * u1 + cx * u2;
    const vx = ax * v0 + bx * v1 + cx * v2;

    for (let y = yFrom; y <= yTo; y++) {
      // Exact weights at the row's first pixel, stepped along the row.
      const ra = ((x2 - x1) * (y - y1) - (y2 - y1) * (minX - x1)) * inv;
      const rb = ((x0 - x2) * (y - y2) - (y0 - y2) * (minX - x2)) * inv;
      const rc = ((x1 - x0) * (y - y0) - (y1 - y0) * (minX - x0)) * inv;
      // Narrow the row to where all weights are non-negative. The tolerance
      // keeps pixels on a shared edge; the test below still checks each one.
      let k0 = 0;
      let k1 = maxX - minX;
      if (ax > 0) k0 = Math.max(k0, Math.ceil((edge - ra) * iax));
      else if (ax < 0) k1 = Math.min(k1, Math.floor((edge - ra) * iax));
      else if (ra < edge) continue;
      if (bx > 0) k0 = Math.max(k0, Math.ceil((edge - rb) * ibx));
      else if (bx < 0) k1 = Math.min(k1, Math.floor((edge - rb) * ibx));
      else if (rb < edge) continue;
      if (cx > 0) k0 = Math.max(k0, Math.ceil((edge - rc) * icx));
      else if (cx < 0) k1 = Math.min(k1, Math.floor((edge - rc) * icx));
      else if (rc < edge) continue;
      if (k0 > k1) continue;
      let wa = ra + ax * k0;
      let wb = rb + bx * k0;
      let wc = rc + cx * k0;
      let z = wa * z0 + wb * z1 + wc * z2;
      let sr = wa * r0 + wb * r1 + wc * r2;
      let sg = wa * g0 + wb * g1 + wc * g2;
      let sb = wa * b0 + wb * b1 + wc * b2;
      let su = wa * u0 + wb * u1 + wc * u2;
      let sv = wa * v0 + wb * v1 + wc * v2;
      let s = k0 | 0;
      for (; s < kLo; s++, wa += ax, wb += bx, wc += cx, z += zx, sr += rx, sg += gx, sb += blx, su += ux, sv += vx);
      const e = k1 < kHi ? k1 | 0 : kHi;
      if (s > e) continue;
      let p = rowBase + y * bufW + s;
      const end = rowBase + y * bufW + e;
      for (; p <= end; p++, wa += ax, wb += bx, wc += cx, z += zx, sr += rx, sg += gx, sb += blx, su += ux, sv += vx) {
        if (wa < edge || wb < edge || wc < edge) continue;
        if (!(z < D[p]!)) continue;
        let r = sr;
        let g = sg;
        let bl = sb;
        let alpha = opacity;
        if (td) {
          // truncation equals floor here: negatives clamp to 0 below
          let tu = (su * tw) | 0;
          let tv = (sv * th) | 0;
          if (tu > tw - 1) tu = tw - 1;
          else if (tu < 0) tu = 0;
          if (tv > th - 1) tv = th - 1;
          else if (tv < 0) tv = 0;
          if (copy !== null) {
            const word = copy[tv * tw + tu]!;
            if (word >>> 24 === 255) {
              if (writeDepth) D[p] = z;
              W[p] = word;
              continue;
            }
          }
          const ti = (tv * tw + tu) * 4;
          alpha *= td[ti + 3]! * inv255;
          if (alpha === 0) continue;
          r *= td[ti]! * inv255;
          g *= td[ti + 1]! * inv255;
          bl *= td[ti + 2]! * inv255;
        }
        if (alpha < alphaTest || alpha <= 0) continue;
        if (writeDepth) D[p] = z;
        const q = p * 4;
        if (alpha === 1) {
          px[q] = r;
          px[q + 1] = g;
          px[q + 2] = bl;
          px[q + 3] = 255;
          continue;
        }
        // Blend over what is there, on the encoded values.
        const k = (1 - alpha) * (px[q + 3]! * inv255);
        const out = alpha + k;
        if (out <= 0) continue;
        const io = 1 / out;
        px[q] = (r * alpha + px[q]! * k) * io;
        px[q + 1] = (g * alpha + px[q + 1]! * k) * io;
        px[q + 2] = (bl * alpha + px[q + 2]! * k) * io;
        px[q + 3] = out * 255;
      }
    }
  }

  function clearRect(x0: number, y0: number, x1: number, y1: number): void {
    if (x0 === 0 && x1 === width) {
      words.fill(0, y0 * width, y1 * width);
      depth.fill(Infinity, y0 * width, y1 * width);
      return;
    }
    for (let y = y0; y < y1; y++) {
      words.fill(0, y * width + x0, y * width + x1);
      depth.fill(Infinity, y * width + x0, y * width + x1);
    }
  }

  function spriteDraw(sprite: Sprite): void {
    const mat = sprite.material as SpriteMaterial;
    const picture = mat.map?.image;
    if (!picture || !mat.visible) return;
    tmpV.setFromMatrixPosition(sprite.matrixWorld);
    const worldScaleX = Math.hypot(sprite.matrixWorld.elements[0]!, sprite.matrixWorld.elements[1]!, sprite.matrixWorld.elements[2]!);
    const view = tmpView.copy(tmpV).applyMatrix4(cameraView);
    if (view.z >= 0) return; // behind the camera
    const s = (-height * cameraProjY) / (2 * view.z);
    tmpV.applyMatrix4(viewProj);
    const x = ((tmpV.x + 1) * width) / 2;
    const y = ((1 - tmpV.y) * height) / 2;
    if (mat.depthTest) {
      const ix = Math.floor(x);
      const iy = Math.floor(y);
      if (ix >= 0 && iy >= 0 && ix < width && iy < height && tmpV.z > depth[iy * width + ix]!) return;
    }
    const white = mat.color.r === 1 && mat.color.g === 1 && mat.color.b === 1;
    let tint: [number, number, number] | null = null;
    if (!white) {
      mat.color.getRGB(tmpC, SRGBColorSpace);
      tint = [Math.round(tmpC.r * 255), Math.round(tmpC.g * 255), Math.round(tmpC.b * 255)];
    }
    sprites.push({ x, y, half: s * worldScaleX * 0.5, rotation: mat.rotation, opacity: mat.opacity, picture, version: mat.map!.version, tint });
  }

  const cameraView = new Matrix4();
  let cameraProjY = 1;
  let cameraLayers = new Layers();

  function prepareCamera(scene: Object3D, camera: Camera): void {
    if (scene.matrixWorldAutoUpdate) scene.updateMatrixWorld();
    if (camera.parent === null && camera.matrixWorldAutoUpdate) camera.updateMatrixWorld();
    cameraView.copy(camera.matrixWorldInverse);
    cameraLayers = camera.layers;
    cameraProjY = camera.projectionMatrix.elements[5]!;
    viewProj.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  }

  return {
    setSize(w, h) {
      // a zero size (a hidden or collapsed canvas) keeps the last buffer
      if (!(w > 0) || !(h > 0) || !Number.isFinite(w) || !Number.isFinite(h)) return false;
      cssW = w;
      cssH = h;
      return resize();
    },
    setQuality(next) {
      if (next === mode) return false;
      mode = next;
      return resize();
    },
    render(scene, camera) {
      if (width === 0) return false;
      prepareCamera(scene, camera);
      pictured = true;
      opaque.length = 0;
      transparent.length = 0;
      spriteObjects.length = 0;
      sprites.length = 0;
      itemsUsed = 0;
      triangles = 0;
      scene.traverseVisible(collect);
      // none kept for a part that is gone
      if (itemPool.length > itemsUsed) itemPool.length = itemsUsed;
      frame++;
      changed.length = 0;
      for (let i = 0; i < opaque.length; i++) prepare(opaque[i]!, i);
      for (let i = 0; i < transparent.length; i++) prepare(transparent[i]!, i);
      drawnItems.forEach(dropUnseen);
      if (whole) {
        whole = false;
        changed.length = 0;
        changed.push({ x0: 0, y0: 0, x1: width, y1: height });
      }
      mergeRects(changed);
      if (changed.length > 0) transparent.sort(byRenderOrder);
      // Each rectangle is cleared and drawn whole, every part that reaches into it.
      for (const r of changed) {
        clearRect(r.x0, r.y0, r.x1, r.y1);
        cx0 = r.x0;
        cy0 = r.y0;
        cx1 = r.x1 - 1;
        cy1 = r.y1 - 1;
        for (const item of opaque) drawPrepared(item);
        for (const item of transparent) drawPrepared(item);
      }
      for (const s of spriteObjects) spriteDraw(s);
      return true;
    },
    renderSprites(scene, camera) {
      // a picture to be drawn afresh needs the meshes too
      if (!pictured || whole) return false;
      prepareCamera(scene, camera);
      // the meshes' picture stays as it is
      changed.length = 0;
      spriteObjects.length = 0;
      sprites.length = 0;
      scene.traverseVisible(collectSprite);
      for (const s of spriteObjects) spriteDraw(s);
      return true;
    },
    invalidate() {
      whole = true;
    },
    get changed() {
      return changed;
    },
    get width() {
      return width;
    },
    get height() {
      return height;
    },
    get color() {
      return color;
    },
    get depth() {
      return depth;
    },
    get sprites() {
      return sprites;
    },
    get triangles() {
      return triangles;
    },
  };
}

const WHITE = new Color(1, 1, 1);
// Array.prototype.sort is stable, so equal orders keep scene order.
const byRenderOrder = (p: DrawItem, q: DrawItem): number => p.mesh.renderOrder - q.mesh.renderOrder;
// Little-endian hosts store RGBA bytes as ABGR words; the rest get the byte path.
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const NO_NUMBERS = new Float32Array(0);
const NO_FACES = new Int32Array(0);
// Edge tolerance of the inside test: pixels on an edge shared by two
// triangles are drawn rather than lost to rounding.
const EDGE = -1e-9;
const INV255 = 1 / 255;

type AnyAttribute = ReturnType<BufferGeometry['getAttribute']>;

// The stages read every attribute as tightly packed 32-bit floats and every
// index as 32-bit integers: one array type per read keeps the engine's
// optimised code for the hot loops instead of falling back on mixed types.
// Other layouts (interleaved, normalised integers, 16-bit indices) are
// converted once per attribute version, not per frame.
interface Packed<T> {
  version: number;
  array: T;
}
const packedAttributes = new WeakMap<object, Packed<Float32Array>>();
const packedIndices = new WeakMap<object, Packed<Uint32Array>>();
let sequence = new Uint32Array(0);

function attributeVersion(attr: AnyAttribute): number {
  const inter = attr as InterleavedBufferAttribute;
  return inter.isInterleavedBufferAttribute ? inter.data.version : (attr as { version: number }).version;
}

function packed(attr: AnyAttribute): Float32Array {
  const inter = attr as InterleavedBufferAttribute;
  if (!inter.isInterleavedBufferAttribute && !attr.normalized && attr.array instanceof Float32Array) return attr.array;
  const version = attributeVersion(attr);
  const cached = packedAttributes.get(attr);
  if (cached && cached.version === version) return cached.array;
  const n = attr.count;
  const size = attr.itemSize;
  const out = cached && cached.array.length === n * size ? cached.array : new Float32Array(n * size);
  for (let i = 0; i < n; i++) {
    out[i * size] = attr.getX(i);
    if (size > 1) out[i * size + 1] = attr.getY(i);
    if (size > 2) out[i * size + 2] = attr.getZ(i);
    if (size > 3) out[i * size + 3] = attr.getW(i);
  }
  packedAttributes.set(attr, { version, array: out });
  return out;
}

/** The geometry's triangle corners as vertex numbers; 0, 1, 2, … without an index. */
function indices(geometry: BufferGeometry, vertices: number): Uint32Array {
  const index = geometry.index;
  if (!index) {
    if (sequence.length < vertices) {
      sequence = new Uint32Array(Math.max(vertices, sequence.length * 2, 1024));
      for (let i = 0; i < sequence.length; i++) sequence[i] = i;
    }
    return sequence;
  }
  if (index.array instanceof Uint32Array) return index.array;
  const cached = packedIndices.get(index);
  if (cached && cached.version === index.version) return cached.array;
  const out = Uint32Array.from(index.array as ArrayLike<number>);
  packedIndices.set(index, { version: index.version, array: out });
  return out;
}

// Rectangles closer than this are drawn as one: each costs a walk over the parts reaching into it.
const RECT_GAP = 8;
const MOST_RECTS = 6;

/**
 * Adds a rectangle, joined with every one it overlaps or nearly touches, so
 * the list stays short as a whole pet's worth of parts is added.
 */
function addRect(rects: PixelRect[], x0: number, y0: number, x1: number, y1: number): void {
  for (let i = 0; i < rects.length; ) {
    const r = rects[i]!;
    if (r.x0 <= x1 + RECT_GAP && x0 <= r.x1 + RECT_GAP && r.y0 <= y1 + RECT_GAP && y0 <= r.y1 + RECT_GAP) {
      x0 = Math.min(x0, r.x0);
      y0 = Math.min(y0, r.y0);
      x1 = Math.max(x1, r.x1);
      y1 = Math.max(y1, r.y1);
      rects.splice(i, 1);
      i = 0; // the grown rectangle may now reach one passed over
      continue;
    }
    i++;
  }
  rects.push({ x0, y0, x1, y1 });
}

/**
 * Joins the pair whose joint rectangle wastes least until few are left; `addRect`
 * keeps the list free of rectangles that overlap or nearly touch.
 */
function mergeRects(rects: PixelRect[]): void {
  while (rects.length > MOST_RECTS) {
    let best = Infinity;
    let bi = 0;
    let bj = 1;
    for (let p = 0; p < rects.length; p++) {
      for (let q = p + 1; q < rects.length; q++) {
        const waste = joinedArea(rects[p]!, rects[q]!) - areaOf(rects[p]!) - areaOf(rects[q]!);
        if (waste < best) [best, bi, bj] = [waste, p, q];
      }
    }
    const a = rects[bi]!;
    const b = rects[bj]!;
    rects.splice(bj, 1);
    rects.splice(bi, 1);
    addRect(rects, Math.min(a.x0, b.x0), Math.min(a.y0, b.y0), Math.max(a.x1, b.x1), Math.max(a.y1, b.y1));
  }
}

function areaOf(r: PixelRect): number {
  return (r.x1 - r.x0) * (r.y1 - r.y0);
}

function joinedArea(a: PixelRect, b: PixelRect): number {
  return (Math.max(a.x1, b.x1) - Math.min(a.x0, b.x0)) * (Math.max(a.y1, b.y1) - Math.min(a.y0, b.y0));
}

function sameNumbers(a: Float64Array, b: ArrayLike<number>, n: number): boolean {
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return false;
  return true;
}

function sameRefs(a: unknown[], b: unknown[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Whether no vertex of `now` lies more than `limit` pixels from where it was in `was`, across or down. */
function within(now: Float32Array, was: Float32Array, n: number, limit: number): boolean {
  for (let i = 0; i < n; i++) {
    const o = i * FLOATS_PER_VERTEX;
    const x = now[o]!;
    const px = was[o]!;
    if (x !== x || px !== px) {
      if (x === x || px === px) return false; // came out from or went behind the eye
      continue;
    }
    const dx = x - px;
    const dy = now[o + 1]! - was[o + 1]!;
    if (dx > limit || dx < -limit || dy > limit || dy < -limit) return false;
  }
  return true;
}

function clampIndex(c: number): number {
  const i = (c * 1024) | 0;
  return i > 0 ? (i < 1024 ? i : 1024) : 0;
}

/**
 * Texture bytes, rows in the order the sampler reads them (row 0 at v = 1).
 * three uploads pictures flipped unless told otherwise, so a texture uploaded
 * unflipped (data textures by default) is turned over here.
 */
function readTexture(tex: Texture, readPicture: PictureReader): TexturePixels | null {
  const image = tex.image as { data?: unknown; width?: number; height?: number } | null;
  if (!image) return null;
  // Bytes are read as the same array type as pictures' pixels (a view, not a copy).
  const data = image.data instanceof Uint8Array ? new Uint8ClampedArray(image.data.buffer, image.data.byteOffset, image.data.byteLength) : image.data;
  const read =
    ArrayBuffer.isView(data) && typeof image.width === 'number' && typeof image.height === 'number'
      ? { data: data as unknown as ArrayLike<number>, width: image.width, height: image.height }
      : readPicture(image);
  if (!read || read.width <= 0 || read.height <= 0) return null;
  // Always a record of this one kind (a picture's read is an ImageData), so
  // the rasteriser's loops see one kind of texture object.
  const pixels: TexturePixels = { data: read.data, width: read.width, height: read.height };
  return tex.flipY ? pixels : flipRows(pixels);
}

const texelWordsOf = new WeakMap<TexturePixels, Uint32Array | null>();

/** The texture's RGBA bytes as one word per texel in the picture's own byte order, or null where that view cannot be had. */
function texelWords(p: TexturePixels): Uint32Array | null {
  let words = texelWordsOf.get(p);
  if (words !== undefined) return words;
  const d = p.data;
  words =
    LITTLE_ENDIAN && (d instanceof Uint8ClampedArray || d instanceof Uint8Array) && d.byteOffset % 4 === 0 && d.length >= p.width * p.height * 4
      ? new Uint32Array(d.buffer, d.byteOffset, p.width * p.height)
      : null;
  texelWordsOf.set(p, words);
  return words;
}

function flipRows(p: TexturePixels): TexturePixels {
  const row = p.width * 4;
  const out = new Uint8ClampedArray(row * p.height);
  for (let y = 0; y < p.height; y++) {
    for (let i = 0; i < row; i++) out[(p.height - 1 - y) * row + i] = p.data[y * row + i]!;
  }
  return { data: out, width: p.width, height: p.height };
}

