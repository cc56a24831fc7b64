import { Group, Mesh } from 'three';
import { Accessories } from './props/accessories';
import { DragonCostume } from './props/costume';
import { expressionsFx } from './expressions/fx';
import { faceTexture } from './face/texture';
import type { JarModel } from './props/jar';
import type { Prop } from './props/prop';
import { markBow } from './props/outfit';
import { Props } from './props/props';
import { buildBody, type RigBody } from './rig/body';
import { addRigDetail } from './rig/detail';
import { defaultCanvasFactory, RigKit, type CanvasFactory, type RigConfig } from './rig/kit';
import { RigPoser, type RigPoseInput } from './rig/pose';
import { TouchZones } from './rig/touchZones';
import type { RigFace, RigFaceMaker, RigFxMaker } from './rig/parts';

export type { RigFace, RigFaceMaker, RigFx, RigFxMaker, RigFxParts } from './rig/parts';

export interface RigOptions {
  /** True on the software and still-picture tiers: face canvases are made for frequent reading. */
  simplified?: boolean;
  canvas?: CanvasFactory;
  face?: RigFaceMaker;
  fx?: RigFxMaker;
  /** The memory jar's piece model, made when the jar is first shown. */
  jarModel?: () => JarModel;
}

/** The pet object a page drives every frame. */
export interface Pet {
  root: Group;
  rig: Group;
  headPivot: Group;
  antenna: Group;
  shadow: Mesh;
  face: RigFace;
  /** The props built so far, with their scene handles. */
  props: Map<string, Prop>;
  touch: TouchZones;
  /** The joints and parts, for the expressions layer and the development view. */
  body: RigBody;
  pose(p: RigPoseInput): void;
  lights(time: number, options?: Record<string, unknown>): void;
  wear(names: readonly string[]): void;
  /** Accessory names being worn now. */
  readonly wearing: readonly string[];
  show(name: string, on?: boolean): void;
  showJar(counts: Record<string, number>): void;
  /** Holds a gift or an emoji up, or puts it down with null; anything but text is refused. */
  hold(emoji?: unknown): void;
  emit(symbol: string, options?: Record<string, unknown>): void;
  tickFx(dt: number, reduced?: boolean): boolean;
  chest(kind?: string | null, colour?: string): void;
  prop(name: string): Prop | null;
  wearDragon(on: boolean): void;
  readonly dragon: boolean;
  leaf(on: boolean): void;
  clearFx(): void;
  /**
   * On the simplified tiers, gives the rig's shapes the coarser levels the
   * software tier draws where they look the same; parts built later get
   * theirs as they come. Left out of the build, so that a first frame needs
   * none of it.
   */
  refine(): void;
  dispose(): void;
}

/**
 * Builds the pet from the configuration: body, face screen, touch zones and
 * the configured outfit. Accessories, props and the costume are built the
 * first time they are asked for; `dispose` frees everything the rig made.
 */
export function buildRig(cfg: RigConfig, options: RigOptions = {}): Pet {
  const simplified = options.simplified ?? false;
  const canvas = options.canvas ?? defaultCanvasFactory();
  const kit = new RigKit(cfg, simplified, canvas);
  const look = kit.look;
  const face = options.face
    ? options.face(cfg.colors, cfg.look, simplified)
    : faceTexture(cfg.colors, cfg.look, simplified, { canvas });
  const body = buildBody(kit, face.tex);
  const { root, head } = body;
  const touch = new TouchZones();
  const fx = (options.fx ?? expressionsFx)({ kit, body, root, lite: kit.lite, head: look.head });
  const reduceMotion = cfg.reduceMotion;

  const props = new Props(kit, body, touch, options.jarModel ? { jarModel: options.jarModel } : {});
  const accessories = new Accessories(kit, body);
  const costume = new DragonCostume(kit, body);
  const poser = new RigPoser(body, look, {
    propScale: (name) => props.scaleOf(name),
    emojiScale: () => props.emojiScale(),
    sip: (on) => props.sip(on),
    costume: (p) => costume.pose(p),
  });

  // Touch zones in the order they are tested (props add theirs in front when built).
  touch.add('sprout', body.antenna, 0, 0.26, 0, 0.32 * look.head, 0.245 * look.head);
  const style = body.earStyle;
  if (style) {
    for (const ear of body.ears) touch.add('ear', ear.group, 0, style.zoneY, 0, style.zoneR[0] * look.head, style.zoneR[1] * look.head);
  }
  for (const arm of body.arms) touch.add('paw', arm.paw, 0, 0, 0, 0.209, 0.209);
  touch.add('face', head, 0, 0.75, 0, 1.17 * look.head, 0.865 * look.head);
  touch.add('heart', body.chest, 0, 0, 0, 0.24, 0.24);
  touch.add('belly', body.torso, 0, -0.04, 0, 0.63 * look.belly, 0.55);
  for (const hip of body.hips) touch.add('foot', hip, 0, -0.14, 0.14, 0.232, 0.232);
  if (look.tail) touch.add('tail', body.tail, -0.96, 0.21, -0.14, 0.19, 0.31);

  const startOutfit: string[] = [look.hat];
  if (look.scarf) startOutfit.push('scarf');
  const bow = markBow(look);
  if (bow !== null) startOutfit.push(bow);
  accessories.wear(startOutfit);

  let disposed = false;
  let refined = false;
  const refine = (): void => {
    if (!simplified || disposed) return;
    refined = true;
    addRigDetail(root, kit.lite);
  };
  // a part built after the rig was refined gets its levels as it comes
  const refining = <A extends unknown[], R>(fn: (...a: A) => R) => (...a: A): R => {
    const out = fn(...a);
    if (refined) refine();
    return out;
  };
  const pet: Pet = {
    root,
    rig: body.rig,
    headPivot: body.headPivot,
    antenna: body.antenna,
    shadow: body.shadow,
    face,
    props: props.built,
    touch,
    body,
    pose: (p) => poser.pose(p),
    lights: (t, o) => fx.lights(t, o),
    wear: refining((names: readonly string[]) => accessories.wear(names)),
    get wearing() {
      return accessories.wearing;
    },
    show: refining((name: string, on = true) => props.show(name, on)),
    showJar: (counts) => props.showJar(counts, reduceMotion),
    hold: (emoji) => props.hold(emoji ?? null),
    emit: (symbol, o) => fx.emit(symbol, o),
    tickFx: (dt, reduced = reduceMotion) => {
      const symbols = fx.tick(dt, reduced);
      const moving = props.tick(dt, reduced);
      return symbols || moving;
    },
    chest: (kind, colour) => fx.chest(kind, colour),
    prop: (name) => props.prop(name),
    wearDragon: refining((on: boolean) => {
      costume.wear(on);
      body.tail.visible = look.tail && !on;
      body.antenna.visible = !on;
    }),
    get dragon() {
      return costume.on;
    },
    leaf: (on) => {
      body.extraLeaf.visible = on;
    },
    clearFx: () => fx.clear(),
    refine,
    dispose: () => {
      if (disposed) return;
      disposed = true;
      fx.dispose();
      face.dispose?.();
      face.tex.dispose();
      root.removeFromParent();
      kit.dispose();
    },
  };
  return pet;
}
