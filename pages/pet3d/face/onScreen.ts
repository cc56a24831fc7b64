// Whether the face screen's latest redraw shows on screen. The face redraws
// at every 1/25 step of the gaze, which moves the eyes by 0.6 of the face's
// 320 px, a small fraction of a screen pixel at the pet's desk size: a frame
// is worth drawing for the face only when its shape changed (mood, openness,
// a screen) or the eyes have moved half a pixel since the face on screen.
import type { BufferGeometry, Object3D } from 'three';

/** The face canvas's width (px). */
const FACE_WIDTH = 320;
/** Face pixels the eyes move per unit of gaze, across and down (the dragon face's pupils go furthest across). */
const EYES_X = 19;
const EYES_Y = 12;
/** Screen movement (px) below which the face looks the same. */
const VISIBLE_PX = 0.5;

export interface FaceDrawnState {
  readonly shape: string;
  readonly gx: number;
  readonly gy: number;
}

export interface FaceScreenJudge {
  differs(part: Object3D, pxPerUnit: number): boolean;
  drawn(): void;
}

/** Weighs the redraws of a face (its `drawn` record) on the mesh that shows it. */
export function faceScreenJudge(face: FaceDrawnState): FaceScreenJudge {
  let shape: string | null = null;
  let gx = 0;
  let gy = 0;
  let width = -1;
  return {
    differs(part, pxPerUnit) {
      if (face.shape !== shape) return true;
      if (width < 0) width = surfaceWidth((part as Object3D & { geometry?: BufferGeometry }).geometry);
      const e = part.matrixWorld.elements;
      const scale = Math.hypot(e[0]!, e[1]!, e[2]!);
      const pxPerFacePx = (width * scale * pxPerUnit) / FACE_WIDTH;
      const moved = Math.max(Math.abs(face.gx - gx) * EYES_X, Math.abs(face.gy - gy) * EYES_Y);
      return moved * pxPerFacePx >= VISIBLE_PX;
    },
    drawn() {
      shape = face.shape;
      gx = face.gx;
      gy = face.gy;
    },
  };
}

/** The width of the surface the face canvas spans (world units before scaling); 2 when unknown. */
function surfaceWidth(geometry: BufferGeometry | undefined): number {
  if (!geometry) return 2;
  if (!geometry.boundingBox) geometry.computeBoundingBox();
  const b = geometry.boundingBox;
  return b ? b.max.x - b.min.x : 2;
}
