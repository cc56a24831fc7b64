import { Matrix4, type BufferGeometry, type InstancedMesh, type Material, type Mesh, type Object3D } from 'three';
import { addDetailLevels, detailError, detailTried, pixelsPerUnit, softwareBufferLimit } from '../../render';
import { deskCamera } from './deskCamera';

type ReadMaterial = Material & { map?: unknown; vertexColors?: boolean; isMeshStandardMaterial?: boolean };

const viewProj = new Matrix4();

/**
 * Gives the shapes under `root` coarser levels for the software tier, made
 * for the desk's view at the tallest buffer it draws: a shape shared by
 * several parts is simplified for the largest of them. Shapes simplified
 * once are left as they are, so this runs again after new parts are built.
 * Returns the geometries made.
 */
export function addRigDetail(root: Object3D, lite: boolean): BufferGeometry[] {
  const camera = deskCamera();
  viewProj.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  const height = softwareBufferLimit(lite);
  root.updateWorldMatrix(true, true);
  const uses = new Map<BufferGeometry, { density: number; reads: Set<string> }>();
  root.traverse((o) => {
    const mesh = o as Mesh;
    if (!mesh.isMesh || (mesh as InstancedMesh).isInstancedMesh || detailTried(mesh.geometry)) return;
    const density = pixelsPerUnit(mesh, viewProj, camera.projectionMatrix.elements[5]!, height);
    if (!(density > 0)) return;
    let use = uses.get(mesh.geometry);
    if (!use) {
      use = { density: 0, reads: new Set(['position']) };
      uses.set(mesh.geometry, use);
    }
    use.density = Math.max(use.density, density);
    for (const m of (Array.isArray(mesh.material) ? mesh.material : [mesh.material]) as ReadMaterial[]) {
      if (m.isMeshStandardMaterial) use.reads.add('normal');
      if (m.vertexColors) use.reads.add('color');
      if (m.map) use.reads.add('uv');
    }
  });
  const made: BufferGeometry[] = [];
  for (const [geometry, use] of uses) {
    // attributes no material reads would only hold vertices back at their seams
    const drop = Object.keys(geometry.attributes).filter((n) => !use.reads.has(n));
    made.push(...addDetailLevels(geometry, [detailError(use.density)], drop));
  }
  return made;
}
