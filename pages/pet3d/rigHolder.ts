// The one live pet of a scene, for a page whose configuration can change
// under it (the desk, the editor's preview). DOM-free.
import type { Object3D } from 'three';
import type { Pet } from './rig';
import { rebuildKey } from './rig/rebuildKey';
import type { RigConfig } from './rig/kit';

/** The scene the pet stands in (a three.js Scene, or any parent object). */
export interface RigStage {
  add(o: Object3D): unknown;
  remove(o: Object3D): unknown;
}

/**
 * Holds the scene's pet and rebuilds it (take out, dispose, build, add)
 * exactly when the rebuild key of the configuration it follows changes, or
 * when the page asks (a new render tier needs new face canvases). A rebuilt
 * pet starts bare: the page dresses it again from `pet` afterwards.
 */
export class RigHolder {
  private held: Pet;
  private key: string;
  private count = 0;

  /** `make` builds a rig the page's way (its render tier, its deferred face draws); the holder adds it to `stage`. */
  constructor(
    private readonly stage: RigStage,
    cfg: RigConfig,
    private readonly make: (cfg: RigConfig) => Pet,
  ) {
    this.held = make(cfg);
    this.key = rebuildKey(cfg);
    stage.add(this.held.root);
  }

  get pet(): Pet {
    return this.held;
  }

  /** Times the pet was rebuilt. */
  get rebuilds(): number {
    return this.count;
  }

  /** Whether `cfg` shapes the rig differently from the pet held now. */
  outdated(cfg: RigConfig): boolean {
    return rebuildKey(cfg) !== this.key;
  }

  /** Rebuilds when `cfg` shapes the rig differently; true when it did. */
  follow(cfg: RigConfig): boolean {
    if (!this.outdated(cfg)) return false;
    this.rebuild(cfg);
    return true;
  }

  /** Replaces the pet with a fresh one built for `cfg`, whatever the key. */
  rebuild(cfg: RigConfig): Pet {
    this.stage.remove(this.held.root);
    this.held.dispose();
    this.held = this.make(cfg);
    this.key = rebuildKey(cfg);
    this.stage.add(this.held.root);
    this.count++;
    return this.held;
  }

  /** Takes the pet out of the scene and frees it. */
  dispose(): void {
    this.stage.remove(this.held.root);
    this.held.dispose();
  }
}
