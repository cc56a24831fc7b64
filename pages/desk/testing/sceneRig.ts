// A rig for scene tests: remembers which props are out, what the pet holds
// and the emotes it sent, the jar's counts and the extra leaf, with prop
// handles scenes can move.
// Used by the behaviour's tests and benchmarks only.
import type { BehaviourRig, SceneProp } from '../behaviour/types';

/** A prop's handles, with every member a scene may move present. */
export interface SceneRigProp extends SceneProp {
  position: { x: number; y: number; z: number };
  to: { x: number; y: number; z: number };
  landed: boolean;
  perch: number;
}

function fakeProp(): SceneRigProp {
  const bloom = {
    scale: {
      x: 0,
      setScalar(s: number) {
        bloom.scale.x = s;
      },
    },
  };
  return { position: { x: 0, y: 0, z: 0 }, to: { x: 0, y: 0, z: 0 }, rotation: { z: 0 }, page: { visible: false, rotation: { y: 0, z: 0 } }, bloom, shut: 0, landed: false, perch: 0 };
}

export class SceneRig implements BehaviourRig {
  readonly shown = new Set<string>();
  held: string | null = null;
  /** Everything ever held, in order. */
  readonly holds: string[] = [];
  readonly emitted: string[] = [];
  readonly props = new Map<string, SceneRigProp>();
  /** The counts the jar was last filled with. */
  jar: Record<string, number> | null = null;
  leafOn = false;

  show(name: string, on = true): void {
    if (on) {
      this.prop(name);
      this.shown.add(name);
    } else this.shown.delete(name);
  }

  hold(emoji?: string | null): void {
    this.held = emoji ?? null;
    if (emoji) this.holds.push(emoji);
  }

  emit(symbol: string): void {
    this.emitted.push(symbol);
  }

  showJar(counts: Record<string, number>): void {
    this.jar = { ...counts };
    this.show('jar');
  }

  leaf(on: boolean): void {
    this.leafOn = on;
  }

  prop(name: string): SceneRigProp {
    let p = this.props.get(name);
    if (!p) {
      p = fakeProp();
      this.props.set(name, p);
    }
    return p;
  }
}
