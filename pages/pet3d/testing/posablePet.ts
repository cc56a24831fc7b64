// A pet object for pose tests: it keeps what the pose rules put on it.
import type { PosablePet } from '../expressions/posePipeline';
import type { PoseRecord } from '../rig/poseRecord';

export function fakePosablePet() {
  const v3 = () => ({ x: 0, y: 0, z: 0, set(x: number, y: number, z: number) { this.x = x; this.y = y; this.z = z; } });
  const calls = { poses: [] as PoseRecord[], emits: [] as string[], faces: [] as unknown[][], lights: [] as unknown[], lightTimes: [] as number[], shown: [] as [string, boolean][] };
  const pet: PosablePet = {
    root: { position: { y: 0 } },
    rig: { rotation: v3(), scale: v3(), position: { y: 0 } },
    headPivot: { rotation: v3() },
    antenna: { rotation: { z: 0 } },
    shadow: { visible: true },
    face: { showing: null, show: () => {}, set: (...a: unknown[]) => (calls.faces.push(a), true) },
    pose: (p) => calls.poses.push({ ...p }),
    show: (name, on) => calls.shown.push([name, on !== false]),
    // A copy: the options record is refilled for every frame.
    lights: (t, o) => (calls.lightTimes.push(t), calls.lights.push({ ...o })),
    tickFx: () => false,
    emit: (s) => calls.emits.push(s),
  };
  return { pet, calls };
}
