// Whether drawing the scene now would change what is on screen. The frame
// rate says how often the pet may be drawn; on a machine without a GPU every
// drawn frame also costs the web engine's compositor, so a frame that would
// put the same pixels on screen again is better not drawn at all.
//
// The watch compares each visible object's world matrix, its material's
// colours and its textures' versions with those of the last drawn frame.
// Matrix changes are weighed in screen pixels (translation directly, rotation
// and scale at the object's bounding radius), so movements below half a device
// pixel, summed since the last drawn frame, do not count. A texture whose
// redraws the page can weigh better (the face screen: a gaze step of the
// face is a fraction of a pixel at the pet's size) is judged by its own
// judge instead of by its version. Sprites (floating symbols, glows) are
// weighed apart from the meshes: a frame where only they changed can be drawn
// as sprites over the meshes' last picture by a renderer that can do that.
import type { BufferGeometry, Camera, Material, Object3D, PerspectiveCamera, Texture } from 'three';

/** Screen movement (device px) below which a frame shows nothing new. */
export const VISIBLE_PX = 0.5;
/** Colour change below which no pixel changes by a whole level (of 1). */
const VISIBLE_COLOUR = 1 / 255;

/** A linear colour channel as the screen shows it (sRGB encoded, 0 to 1). */
function encoded(c: number): number {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * Math.pow(c, 1 / 2.4) - 0.055;
}

export interface SceneChangeWatch {
  /**
   * Whether `scene` as posed now differs visibly from the last frame passed
   * to `drawn`. `heightPx` is the drawing buffer's height in device pixels.
   * Updates the scene's world matrices.
   */
  differs(scene: Object3D, camera: Camera, heightPx: number): boolean;
  /**
   * The scene as last checked is what is on screen now; with `spritesOnly`
   * only its sprites were drawn again, over the meshes' earlier picture.
   */
  drawn(spritesOnly?: boolean): void;
  /** Forget the reference: the next check differs (canvas cleared, resized, rebuilt). */
  reset(): void;
  /** What made the last check differ: for the benchmarks that look for frames drawn without need. */
  readonly why: string;
  /**
   * The last check that differed found only sprites changed (floating
   * symbols, glows): the meshes' picture on screen is still right.
   */
  readonly spritesOnly: boolean;
  /** Name every part that differs in `why`, not only the first (slower; for the benchmarks). */
  explain: boolean;
  /** Weighs the redraws of `texture` with `judge` rather than by its version; null stops. */
  judge(texture: Texture, judge: TextureJudge | null): void;
}

/** Decides whether a redrawn texture shows a visible change on the part wearing it. */
export interface TextureJudge {
  /** Whether the texture now differs visibly from when `drawn` was last called; `pxPerUnit` is screen px per world unit. */
  differs(part: Object3D, pxPerUnit: number): boolean;
  /** The texture as it is now is on screen. */
  drawn(): void;
}

// Per object: 16 matrix numbers, the material's 6 colour numbers, 4 version
// counters (textures, material, instances and vertices), the object's id and
// its geometry's local bounding box (min x, y, z, max x, y, z).
const STRIDE = 33;
const ID = 26;
const BOX = 27;

interface Colored {
  color?: { r: number; g: number; b: number };
  emissive?: { r: number; g: number; b: number };
  emissiveIntensity?: number;
  opacity?: number;
  map?: Texture | null;
  emissiveMap?: Texture | null;
  alphaMap?: Texture | null;
  visible?: boolean;
  rotation?: number;
}

const NO_BOX = new Float64Array(6);
const INSTANCES_BOX = new Float64Array(6);

/** The box around all instances of an instanced mesh, in its own space (its instances can lie far from one instance's box). */
function instancesBox(o: Object3D): Float64Array {
  const m = o as Object3D & { computeBoundingBox?: () => void; boundingBox?: { min: Vector3Like; max: Vector3Like } | null };
  m.computeBoundingBox?.();
  const b = m.boundingBox;
  if (!b || !Number.isFinite(b.min.x)) return NO_BOX;
  INSTANCES_BOX[0] = b.min.x;
  INSTANCES_BOX[1] = b.min.y;
  INSTANCES_BOX[2] = b.min.z;
  INSTANCES_BOX[3] = b.max.x;
  INSTANCES_BOX[4] = b.max.y;
  INSTANCES_BOX[5] = b.max.z;
  return INSTANCES_BOX;
}

interface Vector3Like {
  x: number;
  y: number;
  z: number;
}

function boxOf(geometry: BufferGeometry | undefined, cache: WeakMap<BufferGeometry, Float64Array>): Float64Array {
  if (!geometry) return NO_BOX;
  let box = cache.get(geometry);
  if (box === undefined) {
    if (!geometry.boundingBox) geometry.computeBoundingBox();
    const b = geometry.boundingBox;
    box = b && Number.isFinite(b.min.x) ? new Float64Array([b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z]) : new Float64Array([-1, -1, -1, 1, 1, 1]);
    cache.set(geometry, box);
  }
  return box;
}

/** One kind of part as checked now and as on screen: meshes and lights, or sprites. */
interface PartList {
  reference: Float64Array;
  current: Float64Array;
  referenceCount: number;
  count: number;
  names: string[];
  // The part wearing a judged texture, by index, for this check (null for the others).
  judged: (TextureJudge | null)[];
  parts: (Object3D | null)[];
}

function partList(size: number): PartList {
  return {
    reference: new Float64Array(STRIDE * size),
    current: new Float64Array(STRIDE * size),
    referenceCount: -1,
    count: 0,
    names: [],
    judged: [],
    parts: [],
  };
}

export function createSceneChangeWatch(): SceneChangeWatch {
  // Sprites are kept apart so that one appearing or fading leaves the meshes' order alone.
  const meshes = partList(64);
  const sprites = partList(16);
  const boxes = new WeakMap<BufferGeometry, Float64Array>();
  // The camera's view: world directions to its right and up, its looking direction and place.
  const view = new Float64Array(16);
  let viewDistance = 1;
  const cameraRef = new Float64Array(16);
  const cameraNow = new Float64Array(16);
  const judges = new Map<Texture, TextureJudge>();

  // Filled by `visit`, read by `differs`: kept outside so no closure is made each frame.
  const visit = (o: Object3D): void => {
    const drawable = o as Object3D & {
      geometry?: BufferGeometry;
      isLight?: boolean;
      isSprite?: boolean;
      instanceMatrix?: { version: number };
    };
    // Groups draw nothing themselves; their moves show in their children's matrices.
    if (!drawable.geometry && !drawable.isLight) return;
    const list = drawable.isSprite ? sprites : meshes;
    const index = list.count;
    const at = index * STRIDE;
    if (at + STRIDE > list.current.length) {
      const bigger = new Float64Array(list.current.length * 2);
      bigger.set(list.current);
      list.current = bigger;
    }
    const current = list.current;
    const e = o.matrixWorld.elements;
    for (let k = 0; k < 16; k++) current[at + k] = e[k]!;
    const mesh = o as Object3D & { material?: Material | Material[]; geometry?: BufferGeometry };
    const m = (Array.isArray(mesh.material) ? mesh.material[0] : mesh.material) as (Material & Colored) | undefined;
    const light = o as Object3D & { isLight?: boolean; color?: { r: number; g: number; b: number }; intensity?: number };
    if (light.isLight) {
      current[at + 16] = (light.color?.r ?? 0) * (light.intensity ?? 1);
      current[at + 17] = (light.color?.g ?? 0) * (light.intensity ?? 1);
      current[at + 18] = (light.color?.b ?? 0) * (light.intensity ?? 1);
      current[at + 19] = current[at + 20] = current[at + 21] = 0;
    } else if (m) {
      // Compared as encoded for the screen, where a level is a level.
      current[at + 16] = encoded(m.color?.r ?? 0);
      current[at + 17] = encoded(m.color?.g ?? 0);
      current[at + 18] = encoded(m.color?.b ?? 0);
      const ei = m.emissiveIntensity ?? 1;
      current[at + 19] = (m.emissive?.r ?? 0) * ei + (m.opacity ?? 1);
      current[at + 20] = (m.emissive?.g ?? 0) * ei + (m.visible === false ? 1000 : 0);
      // A sprite's own turn lives in its material.
      current[at + 21] = (m.emissive?.b ?? 0) * ei + (m.rotation ?? 0);
    } else {
      current[at + 16] = current[at + 17] = current[at + 18] = current[at + 19] = current[at + 20] = current[at + 21] = 0;
    }
    const map = m?.map ?? null;
    const judge = map && judges.size > 0 ? (judges.get(map) ?? null) : null;
    list.judged[index] = judge;
    list.parts[index] = judge ? o : null;
    current[at + 22] = judge ? -1 : (map?.version ?? 0);
    current[at + 23] = (m?.emissiveMap?.version ?? 0) * 65536 + (m?.alphaMap?.version ?? 0);
    current[at + 24] = m?.version ?? 0;
    const position = drawable.geometry?.getAttribute?.('position') as { version?: number } | undefined;
    current[at + 25] = (drawable.instanceMatrix?.version ?? 0) * 65536 + (position?.version ?? 0);
    current[at + ID] = o.id;
    list.names[index] = o.name || o.parent?.name || o.type;
    current.set(drawable.instanceMatrix ? instancesBox(o) : boxOf(mesh.geometry, boxes), at + BOX);
    list.count++;
  };

  let pxNow = 1;
  /** How part `i` of `list` differs from the frame on screen, or '' when it looks the same. */
  const partDiffers = (list: PartList, i: number): string => {
    const current = list.current;
    const reference = list.reference;
    const at = i * STRIDE;
    for (let k = 22; k <= ID; k++) if (current[at + k] !== reference[at + k]) return 'version';
    for (let k = 16; k < 22; k++) {
      if (Math.abs(current[at + k]! - reference[at + k]!) >= VISIBLE_COLOUR) return 'colour';
    }
    const judge = list.judged[i];
    if (judge && judge.differs(list.parts[i]!, pxNow)) return 'picture';
    return boxMoved(current, reference, at);
  };
  /**
   * How far the part at `at` moved on screen since the frame on screen, as
   * '' (below half a pixel), 'turn' or 'move'. The change of its matrix is
   * applied to the corners of its bounding box, the farthest any of its
   * points can go; each corner's move is seen from the camera (across and up,
   * not toward it) at the corner's own depth.
   */
  const boxMoved = (current: Float64Array, reference: Float64Array, at: number): string => {
    let turned = false;
    for (let k = 0; k < 12; k++) {
      if (k % 4 !== 3 && current[at + k] !== reference[at + k]) turned = true;
    }
    const d0 = current[at]! - reference[at]!;
    const d1 = current[at + 1]! - reference[at + 1]!;
    const d2 = current[at + 2]! - reference[at + 2]!;
    const d4 = current[at + 4]! - reference[at + 4]!;
    const d5 = current[at + 5]! - reference[at + 5]!;
    const d6 = current[at + 6]! - reference[at + 6]!;
    const d8 = current[at + 8]! - reference[at + 8]!;
    const d9 = current[at + 9]! - reference[at + 9]!;
    const d10 = current[at + 10]! - reference[at + 10]!;
    const d12 = current[at + 12]! - reference[at + 12]!;
    const d13 = current[at + 13]! - reference[at + 13]!;
    const d14 = current[at + 14]! - reference[at + 14]!;
    if (!turned && d12 === 0 && d13 === 0 && d14 === 0) return '';
    const b = at + BOX;
    const v = view;
    let worst = 0;
    for (let corner = 0; corner < 8; corner++) {
      const x = current[b + (corner & 1 ? 3 : 0)]!;
      const y = current[b + (corner & 2 ? 4 : 1)]!;
      const z = current[b + (corner & 4 ? 5 : 2)]!;
      const dx = d0 * x + d4 * y + d8 * z + d12;
      const dy = d1 * x + d5 * y + d9 * z + d13;
      const dz = d2 * x + d6 * y + d10 * z + d14;
      const across = v[0]! * dx + v[4]! * dy + v[8]! * dz;
      const up = v[1]! * dx + v[5]! * dy + v[9]! * dz;
      // The corner's depth in front of the camera, where it is now.
      const wx = current[at]! * x + current[at + 4]! * y + current[at + 8]! * z + current[at + 12]!;
      const wy = current[at + 1]! * x + current[at + 5]! * y + current[at + 9]! * z + current[at + 13]!;
      const wz = current[at + 2]! * x + current[at + 6]! * y + current[at + 10]! * z + current[at + 14]!;
      const depth = -(v[2]! * wx + v[6]! * wy + v[10]! * wz + v[14]!);
      const near = viewDistance / Math.max(0.05 * viewDistance, depth);
      worst = Math.max(worst, (across * across + up * up) * near * near);
    }
    if (Math.sqrt(worst) * pxNow < VISIBLE_PX) return '';
    return turned ? 'turn' : 'move';
  };
  const keep = (list: PartList): void => {
    if (list.reference.length < list.current.length) list.reference = new Float64Array(list.current.length);
    list.reference.set(list.current.subarray(0, list.count * STRIDE));
    list.referenceCount = list.count;
  };
  /** The first part of `list` that differs, or every one when explaining; '' when none. */
  const listDiffers = (list: PartList): string => {
    if (list.referenceCount !== list.count) return list === sprites ? 'sprites' : 'parts';
    let all = '';
    for (let i = 0; i < list.count; i++) {
      const what = partDiffers(list, i);
      if (!what) continue;
      const named = `${list.names[i] ?? i} ${what}`;
      if (!watch.explain) return named;
      all += `${all ? '; ' : ''}${named}`;
    }
    return all;
  };
  const watch = {
    why: '',
    spritesOnly: false,
    explain: false,
    differs(scene: Object3D, camera: Camera, heightPx: number): boolean {
      scene.updateMatrixWorld();
      camera.updateMatrixWorld();
      meshes.count = 0;
      sprites.count = 0;
      scene.traverseVisible(visit);

      // Pixels per world unit at the camera's distance from the scene's origin.
      const cam = camera as PerspectiveCamera;
      const distance = Math.max(1e-3, cam.position.length());
      const fov = typeof cam.fov === 'number' ? cam.fov : 50;
      const pxPerUnit = heightPx / (2 * distance * Math.tan((fov * Math.PI) / 360));
      // The camera itself is checked like an object one unit across, and its projection exactly.
      const ce = camera.matrixWorld.elements;
      const pe = camera.projectionMatrix.elements;
      let cameraMoved = false;
      for (let k = 0; k < 16; k++) {
        cameraNow[k] = ce[k]! + pe[k]! * 1e3;
        if (Math.abs(cameraNow[k]! - cameraRef[k]!) * pxPerUnit >= VISIBLE_PX) cameraMoved = true;
      }
      watch.spritesOnly = false;
      if (cameraMoved) {
        watch.why = 'camera';
        return true;
      }
      pxNow = pxPerUnit;
      view.set(camera.matrixWorldInverse.elements);
      viewDistance = distance;
      const meshWhy = listDiffers(meshes);
      if (meshWhy && !watch.explain) {
        watch.why = meshWhy;
        return true;
      }
      const spriteWhy = listDiffers(sprites);
      watch.spritesOnly = !meshWhy && spriteWhy !== '';
      watch.why = meshWhy && spriteWhy ? `${meshWhy}; ${spriteWhy}` : meshWhy || spriteWhy;
      return watch.why !== '';
    },
    drawn(spritesOnly = false): void {
      keep(sprites);
      // Over the meshes' old picture, their small moves keep adding up against it.
      if (spritesOnly) return;
      keep(meshes);
      cameraRef.set(cameraNow);
      for (const j of judges.values()) j.drawn();
    },
    judge(texture: Texture, judge: TextureJudge | null): void {
      if (judge) judges.set(texture, judge);
      else judges.delete(texture);
      meshes.referenceCount = -1;
    },
    reset(): void {
      meshes.referenceCount = -1;
      sprites.referenceCount = -1;
    },
  };
  return watch;
}
