import { BufferGeometry, ExtrudeGeometry } from 'three';
import type { RigKit } from '../rig/kit';
import { shapes } from '../rig/shapes';

/** The heart shape extruded and centred on its own middle, shared under a key. */
export function extrudedHeart(
  kit: RigKit,
  key: string,
  depth: number,
  bevelThickness: number,
  bevelSize: number,
  bevelSegments: number,
  curveSegments: number,
): BufferGeometry {
  return kit.geo(`heart3d|${key}`, () => {
    const g = new ExtrudeGeometry(shapes.heartShape(), { depth, bevelEnabled: true, bevelThickness, bevelSize, bevelSegments, curveSegments });
    g.center();
    return g;
  });
}
