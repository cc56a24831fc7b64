// The pet's rig on the desk, held by pet3d's rig holder: built from the
// configuration into the drawing's scene, rebuilt when its signature changes
// (or the renderer fell back a tier), and the root's and canvas's marks that
// follow it.
import type { Clock, PetConfig, PetStateRecord } from '../../shared';
import { buildRig, faceScreenJudge, RigHolder, rigConfigOf, type Pet, type RigConfig } from '../../pet3d';
import { leafToday } from '../scenes';
import type { DeskSurface } from '../surface';
import type { Drawing } from './installDrawing';

export interface RigDeps {
  root: HTMLElement;
  cfg: () => PetConfig;
  reduced: () => boolean;
  clock: Clock;
  st: PetStateRecord;
  drawing: Drawing;
  surface: DeskSurface;
  /** The old rig is about to go: what runs on it stops. */
  leaving: () => void;
  /** A new rig stands in the scene: it takes up again what the moment shows. */
  rebuilt: () => void;
}

export interface DeskRig {
  pet(): Pet;
  /** Builds the rig again if its signature changed. */
  refresh(): void;
  /** Builds the rig again. */
  rebuild(): void;
  /** Marks the canvas while the pet wears its dragon costume, whatever put it on. */
  markCostume(): void;
  /** Number of times the rig was rebuilt. */
  readonly rebuilds: number;
}

export function installRig(d: RigDeps): DeskRig {
  const { root, drawing } = d;
  const marks = () => {
    const cfg = d.cfg();
    root.style.setProperty('--pet', cfg.colors.accent);
    // The desk layout owns these once it runs; until then the pet keeps its full size in its corner.
    if (root.dataset['desk'] === undefined) root.dataset['desk'] = 'full';
    if (root.dataset['corner'] === undefined) root.dataset['corner'] = cfg.desk.corner;
    if (d.reduced()) root.dataset['reduced'] = '';
    else delete root.dataset['reduced'];
  };
  // Start-up: the marks, the canvas's size, then the rig.
  marks();
  drawing.size();
  const rigConfig = () => rigConfigOf(d.cfg(), d.reduced());
  const makePet = (cfg: RigConfig) => {
    const p = buildRig(cfg, { simplified: drawing.renderer.simplified === true });
    // Most steps are not drawn: the face screen is drawn only for frames that are.
    p.face.deferDraws?.();
    if (leafToday(d.st.leaf, d.clock.now())) p.leaf(true);
    if (p.face.drawn) drawing.watch.judge(p.face.tex, faceScreenJudge(p.face.drawn));
    return p;
  };
  const holder = new RigHolder(drawing.scene, rigConfig(), makePet);
  let pet = holder.pet;
  performance.mark('desk:rig');

  const markCostume = () => {
    const canvas = drawing.canvas;
    const worn = pet.dragon ? 'dragon' : undefined;
    if (canvas.dataset['costume'] === worn) return;
    if (worn) canvas.dataset['costume'] = worn;
    else delete canvas.dataset['costume'];
  };
  const rebuild = () => {
    marks();
    d.surface.relayout();
    d.leaving();
    const dragon = pet.dragon;
    drawing.watch.judge(pet.face.tex, null);
    pet = holder.rebuild(rigConfig());
    if (dragon) pet.wearDragon(true);
    markCostume();
    d.rebuilt();
    d.surface.renderDue();
  };
  return {
    pet: () => pet,
    refresh() {
      if (holder.outdated(rigConfig())) rebuild();
    },
    rebuild,
    markCostume,
    get rebuilds() {
      return holder.rebuilds;
    },
  };
}
