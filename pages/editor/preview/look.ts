// Which look the preview shows: the owner's working configuration or a draft
// (a gift), always with the owner's own lite and reduced-motion choices. The
// rig is rebuilt only when the look's rebuild key changes, or when the
// system's reduced-motion setting does.
import { isReducedMotion, normaliseConfig, reducedMotionQuery, type PetConfig } from '../../shared';
import { buildRig, RigHolder, rigConfigOf } from '../../pet3d';
import { createJarPieceModel } from '../../link';
import { shownName } from '../formats';
import type { PreviewStage } from './stage';
import { setAccentTokens } from '../theme';

export interface LookDeps {
  doc: Document;
  win: Window;
  stage: PreviewStage;
  owner: () => PetConfig;
  /** A fresh rig stands in the scene. */
  rebuilt(): void;
  signal: AbortSignal;
}

export interface PreviewLook {
  /** The configuration shown now. */
  readonly cfg: PetConfig;
  readonly rig: RigHolder;
  reduced(): boolean;
  show(c: PetConfig, force?: boolean): void;
}

export function installLook(d: LookDeps): PreviewLook {
  const { doc, stage } = d;
  const root = doc.documentElement;
  const motion = reducedMotionQuery(d.win.matchMedia?.bind(d.win));
  const systemMotion = () => motion ?? { matches: false };
  let cfg = d.owner();
  const reduced = () => isReducedMotion(cfg, systemMotion);
  const rig = new RigHolder(stage.scene, rigConfigOf(cfg, reduced()), (c) =>
    buildRig(c, { simplified: stage.renderer.simplified === true, jarModel: createJarPieceModel }),
  );
  const setMarks = () => {
    if (reduced()) root.dataset['reduced'] = '';
    else delete root.dataset['reduced'];
  };
  setMarks();

  const show = (c: PetConfig, force = false) => {
    const ownerCfg = d.owner();
    let next = c;
    if (c !== ownerCfg) {
      next = normaliseConfig(c);
      next.lite = ownerCfg.lite;
      next.reduceMotion = ownerCfg.reduceMotion;
    }
    cfg = next;
    const name = doc.getElementById('petname');
    if (name) name.textContent = shownName(next.name);
    if (!force && !rig.outdated(rigConfigOf(next, reduced()))) return;
    stage.renderer.setQuality(next.lite);
    rig.rebuild(rigConfigOf(next, reduced()));
    stage.place(next.look);
    setMarks();
    setAccentTokens(root, next.colors.accent);
    d.rebuilt();
  };
  motion?.addEventListener?.('change', () => show(cfg, true), { signal: d.signal });

  return {
    get cfg() {
      return cfg;
    },
    rig,
    reduced,
    show,
  };
}
