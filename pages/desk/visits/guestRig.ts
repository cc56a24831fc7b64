// The visiting pet's body: a second rig built with the partner's look in the
// pet's scene, moved along the stage and posed each frame, and freed with
// everything it made once the visitor has walked off.
import { applyPoseFrame, buildRig, type Pet, type PoseFrame, type RigConfig, type RigStage } from '../../pet3d';

/** What the visit stage asks of the guest's body. */
export interface GuestBody {
  /** Puts the body at x (world units) and gives it this frame's pose. */
  pose(x: number, f: PoseFrame, dt: number, time: number, reduced: boolean): void;
  emit(symbol: string, options?: Record<string, unknown>): void;
  /** Takes it out of the scene and frees its geometries, materials and textures. */
  dispose(): void;
}

// The face screen and the lights only: the guest shows no cushion and no duet prop.
const GUEST_PARTS = Object.freeze({ screen: true, props: false });

export function buildGuestBody(stage: RigStage, cfg: RigConfig, simplified: boolean, later: (fn: () => void) => void): GuestBody {
  const pet: Pet = buildRig(cfg, { simplified });
  stage.add(pet.root);
  // The simplified tiers draw the coarser shapes; made after its first frame, as for the pet.
  if (simplified) later(() => pet.refine());
  let disposed = false;
  return {
    pose(x, f, dt, time, reduced) {
      if (disposed) return;
      pet.root.position.x = x;
      applyPoseFrame(pet, f, dt, time, reduced, GUEST_PARTS);
    },
    emit(symbol, options) {
      if (!disposed) pet.emit(symbol, options);
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      stage.remove(pet.root);
      pet.dispose();
    },
  };
}
