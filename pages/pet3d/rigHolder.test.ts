import { Group, Scene } from 'three';
import { describe, expect, it } from 'vitest';
import { defaultConfig } from '../shared';
import type { Pet } from './rig';
import { rigConfigOf } from './rig/rebuildKey';
import { RigHolder } from './rigHolder';

/** Pets that only stand in a scene and say whether they were freed. */
function holder() {
  const scene = new Scene();
  const made: { pet: Pet; freed: boolean }[] = [];
  const rig = new RigHolder(scene, rigConfigOf(defaultConfig(), false), () => {
    const entry = { pet: undefined as unknown as Pet, freed: false };
    entry.pet = { root: new Group(), dispose: () => void (entry.freed = true) } as unknown as Pet;
    made.push(entry);
    return entry.pet;
  });
  return { scene, made, rig };
}

describe('RigHolder', () => {
  it('rebuilds only for what shapes the rig', () => {
    const { scene, made, rig } = holder();
    const cfg = defaultConfig();
    cfg.name = 'Other';
    cfg.size = 1.4;
    expect(rig.follow(rigConfigOf(cfg, false))).toBe(false);
    cfg.look.ears = 'bunny';
    expect(rig.outdated(rigConfigOf(cfg, false))).toBe(true);
    expect(rig.follow(rigConfigOf(cfg, false))).toBe(true);
    expect(rig.follow(rigConfigOf(cfg, false))).toBe(false);
    expect(rig.follow(rigConfigOf(cfg, true))).toBe(true);
    expect(rig.rebuilds).toBe(2);
    // Each pet left the scene and was freed before the next came in.
    expect(made.map((m) => m.freed)).toEqual([true, true, false]);
    expect(scene.children).toEqual([made[2]!.pet.root]);
    expect(rig.pet).toBe(made[2]!.pet);
  });

  it('rebuilds when asked whatever the key, and lets go of its pet', () => {
    const { scene, made, rig } = holder();
    const again = rig.rebuild(rigConfigOf(defaultConfig(), false));
    expect(again).toBe(made[1]!.pet);
    expect(rig.rebuilds).toBe(1);
    expect(rig.outdated(rigConfigOf(defaultConfig(), false))).toBe(false);
    rig.dispose();
    expect(made.map((m) => m.freed)).toEqual([true, true]);
    expect(scene.children).toEqual([]);
  });
});
