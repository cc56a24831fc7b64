import { Color, SRGBColorSpace, type Texture } from 'three';
import type { RandomSource } from '../../shared';
import { badgeKind, DEFAULT_BADGE_COLOUR, moodBadgeTexture } from './badgesTexture';
import { chestLights, chestLightsFrame, type ChestLightsOptions, type Rgb } from './chestLights';
import { faceCanvasColour } from '../face/canvasColour';
import type { RigFx, RigFxParts } from '../rig/parts';
import { SymbolPool } from './symbols';
import { symbolTexture } from './symbolsTexture';

/** Badge pictures kept at once; the colours come from a partner, so the cache is bounded. */
const BADGE_CACHE = 12;
const NO_LIGHT_OPTIONS: ChestLightsOptions = Object.freeze({});

function rgb(colour: string): Rgb {
  const out = { r: 0, g: 0, b: 0 };
  new Color(colour).getRGB(out, SRGBColorSpace);
  return [out.r, out.g, out.b];
}

/**
 * The expressions layer of a rig: floating symbols, the chest badge and the
 * chest lights. Symbol and badge pictures are drawn once per kind (and
 * colour) and freed with the rig.
 */
export function expressionsFx(parts: RigFxParts, options: { random?: RandomSource } = {}): RigFx {
  const { kit, body, root } = parts;
  const pool = new SymbolPool(root, {
    lite: parts.lite,
    head: parts.head,
    texture: (symbol) => symbolTexture(symbol, kit.makeCanvas, kit.simplified),
    ...(options.random ? { random: options.random } : {}),
  });

  const badges = new Map<string, Texture | null>();
  let shownBadge: string | null = null;
  const badgeTexture = (kind: string, colour: string): Texture | null => {
    const key = `${kind}|${colour}`;
    if (badges.has(key)) {
      const t = badges.get(key)!;
      badges.delete(key);
      badges.set(key, t);
      return t;
    }
    const t = moodBadgeTexture(kind, colour, kit.makeCanvas, kit.simplified);
    badges.set(key, t);
    for (const [k, old] of badges) {
      if (badges.size <= BADGE_CACHE) break;
      if (k === key || k === shownBadge) continue;
      old?.dispose();
      badges.delete(k);
    }
    return t;
  };

  const colours = { accent: rgb(kit.colors.accent), body: rgb(kit.colors.body), mood: null as Rgb | null };
  // The chest is lit every frame: one frame record, filled each time.
  const lightsFrame = chestLightsFrame();
  const heartMat = body.chestHeart.material;
  const badgeMat = body.chestBadge.material;
  const glowMat = body.chestGlow.material;

  return {
    emit: (symbol, o) => pool.emit(symbol, o ?? {}),
    clear: () => pool.clear(),
    tick: (dt, reduced) => pool.tick(dt, reduced),
    chest(kind, colour = DEFAULT_BADGE_COLOUR) {
      if (typeof kind === 'string' && kind !== '') {
        const c = faceCanvasColour(colour, DEFAULT_BADGE_COLOUR);
        const k = badgeKind(kind);
        const tex = badgeTexture(k, c);
        shownBadge = `${k}|${c}`;
        badgeMat.map = tex;
        badgeMat.needsUpdate = true;
        body.chestBadge.visible = tex !== null;
        body.chestHeart.visible = tex === null;
        colours.mood = rgb(c);
      } else {
        shownBadge = null;
        body.chestBadge.visible = false;
        body.chestHeart.visible = true;
        colours.mood = null;
      }
    },
    lights(t, o) {
      const f = chestLights(t, (o ?? NO_LIGHT_OPTIONS) as ChestLightsOptions, colours, lightsFrame);
      heartMat.color.setRGB(f.heart[0], f.heart[1], f.heart[2], SRGBColorSpace);
      body.chestHeart.scale.setScalar(f.heartScale);
      badgeMat.color.setRGB(f.badge[0], f.badge[1], f.badge[2], SRGBColorSpace);
      body.chestBadge.scale.setScalar(f.badgeScale);
      glowMat.color.setRGB(f.glow[0], f.glow[1], f.glow[2], SRGBColorSpace);
      glowMat.opacity = f.glowOpacity;
      kit.paleFlat.color.setRGB(f.pale[0], f.pale[1], f.pale[2], SRGBColorSpace);
    },
    dispose() {
      pool.dispose();
      for (const t of badges.values()) t?.dispose();
      badges.clear();
    },
  };
}
