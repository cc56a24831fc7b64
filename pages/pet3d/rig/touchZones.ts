import { Matrix4, Object3D, PerspectiveCamera, Vector3 } from 'three';

interface Zone {
  kind: string;
  joint: Object3D;
  offset: Vector3;
  rx: number;
  ry: number;
  foreground: boolean;
  projected: boolean;
  cx: number;
  cy: number;
  scale: number;
}

function shown(o: Object3D): boolean {
  for (let p: Object3D | null = o; p; p = p.parent) if (!p.visible) return false;
  return true;
}

/**
 * Elliptical hit areas bound to the rig's joints. After each render the page
 * projects them with the camera it drew with; `at` then answers which body
 * part lies under a pointer, earlier zones winning where they overlap.
 *
 * A foreground zone belongs to a prop and is skipped while the prop's
 * `userData.on` is false, so a ball put away cannot be hit.
 */
export class TouchZones {
  private front: Zone[] = [];
  private back: Zone[] = [];
  private readonly tmp = new Vector3();
  private readonly view = new Matrix4();

  add(kind: string, joint: Object3D, x: number, y: number, z: number, rx: number, ry = rx, foreground = false): void {
    const zone: Zone = { kind, joint, offset: new Vector3(x, y, z), rx, ry, foreground, projected: false, cx: 0, cy: 0, scale: 0 };
    if (foreground) this.front.unshift(zone);
    else this.back.push(zone);
  }

  /** Zone kinds in the order they are tested. */
  get kinds(): string[] {
    return [...this.front, ...this.back].map((z) => z.kind);
  }

  /**
   * Stores each zone's centre in pixels from the canvas centre (x right, y
   * down) and its scale in pixels per world unit. World matrices must be
   * current, which they are right after a render.
   */
  project(camera: PerspectiveCamera, canvasHeight: number): void {
    const o = canvasHeight / 2;
    const f = o * camera.projectionMatrix.elements[5]!;
    this.view.copy(camera.matrixWorld).invert();
    for (const z of this.front.concat(this.back)) {
      const p = this.tmp.copy(z.offset).applyMatrix4(z.joint.matrixWorld).applyMatrix4(this.view);
      if (p.z >= 0) {
        z.projected = false;
        continue;
      }
      z.scale = f / -p.z;
      p.applyMatrix4(camera.projectionMatrix);
      z.cx = p.x * o * camera.aspect;
      z.cy = -p.y * o;
      z.projected = true;
    }
  }

  at(x: number, y: number): string | null {
    for (const z of this.front.concat(this.back)) {
      if (!z.projected) continue;
      if (z.foreground && z.joint.userData['on'] === false) continue;
      if (!shown(z.joint)) continue;
      const dx = (x - z.cx) / (z.rx * z.scale);
      const dy = (y - z.cy) / (z.ry * z.scale);
      if (dx * dx + dy * dy <= 1) return z.kind;
    }
    return null;
  }
}
