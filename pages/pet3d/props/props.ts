import { Sprite, SpriteMaterial, Texture, Vector3 } from 'three';
import { damp } from '../../shared';
import { Prop } from './prop';
import { propTable, type PropBuildOptions } from './builders';
import type { RigBody } from '../rig/body';
import type { RigKit } from '../rig/kit';
import type { TouchZones } from '../rig/touchZones';

/** Gift emoji that have a prop of their own. */
export const GIFT_PROPS: Readonly<Record<string, string>> = { '🌸': 'flower', '🍫': 'chocolate', '☕': 'coffee', '🍰': 'cake' };

/** Emoji pictures are cached per emoji; the emoji come from outside, so the cache is bounded. */
export const EMOJI_CACHE_MAX = 16;

const SIT_POINT = new Vector3(0.135, 0.535, 0.037);

/**
 * The props the pet holds and uses in its scenes. Each is built on first
 * request and then grows in and out; `tick` runs their small motions.
 */
export class Props {
  /** The props built so far, by name. */
  readonly built = new Map<string, Prop>();
  private clock = 0;
  private heldGift: string | null = null;
  private emoji: Sprite | null = null;
  private emojiHeld = false;
  private readonly emojiTex = new Map<string, Texture>();
  private readonly tmp = new Vector3();

  constructor(
    private readonly kit: RigKit,
    private readonly body: RigBody,
    private readonly touch: TouchZones,
    private readonly opts: PropBuildOptions = {},
  ) {}

  /** The prop, built hidden and off on first request; null for an unknown name. */
  prop(name: string): Prop | null {
    const have = this.built.get(name);
    if (have) return have;
    if (!Object.hasOwn(propTable, name)) return null;
    const entry = propTable[name]!;
    const prop = new Prop(name);
    const p = entry.place(this.kit);
    if (p.at) prop.position.set(...p.at);
    if (p.rot) prop.rotation.set(...p.rot);
    entry.build(this.kit, prop, this.opts);
    const parent =
      entry.joint === 'rig' ? this.body.rig : entry.joint === 'torso' ? this.body.torso : entry.joint === 'root' ? this.body.root : this.body.arms[1].grip;
    parent.add(prop);
    this.built.set(name, prop);
    if (name === 'ball' || name === 'butterfly') this.touch.add(name, prop, 0, 0, 0, 0.29, 0.27, true);
    return prop;
  }

  show(name: string, on: boolean): void {
    const prop = on ? this.prop(name) : (this.built.get(name) ?? null);
    if (!prop) return;
    prop.on = on;
    prop.userData['on'] = on;
  }

  /** A shown prop's current scale, 0 while hidden or never built. */
  scaleOf(name: string): number {
    const p = this.built.get(name);
    return p && p.visible ? p.scale.x : 0;
  }

  emojiScale(): number {
    return this.emoji && this.emoji.visible ? this.emoji.scale.x : 0;
  }

  /** The pose raises the cup while sipping; the first sip builds it. */
  sip(on: boolean): void {
    let cup = this.built.get('cup');
    if (!cup && on) cup = this.prop('cup') ?? undefined;
    if (cup) cup.sipping = on;
  }

  showJar(counts: Record<string, number>, reduced: boolean): void {
    const jar = this.prop('jar');
    jar?.fill?.(counts, !reduced);
    this.show('jar', true);
  }

  /** Holds a gift prop, or any other emoji on a sprite; nothing puts both away. */
  hold(emoji: unknown): void {
    // Anything but text (a damaged message, say) is refused and changes nothing.
    if (emoji !== null && typeof emoji !== 'string') return;
    // The emoji-style variation selector ("☕️") names the same gift.
    const bare = emoji?.replace(/\uFE0F/g, '') ?? null;
    const gift = bare !== null && Object.hasOwn(GIFT_PROPS, bare) ? GIFT_PROPS[bare]! : null;
    if (this.heldGift && this.heldGift !== gift) this.show(this.heldGift, false);
    this.heldGift = gift;
    if (gift) {
      this.show(gift, true);
      this.emojiHeld = false;
      return;
    }
    if (emoji === null || emoji === '') {
      this.emojiHeld = false;
      return;
    }
    const sprite = this.emojiSprite();
    sprite.material.map = this.emojiTexture(emoji);
    sprite.material.needsUpdate = true;
    this.emojiHeld = true;
  }

  private emojiSprite(): Sprite {
    if (this.emoji) return this.emoji;
    const mat = this.kit.own(new SpriteMaterial({ transparent: true, depthWrite: false }));
    const s = new Sprite(mat);
    s.name = 'held emoji';
    s.position.set(0, 0.17, 0.23);
    s.scale.setScalar(0.001);
    s.visible = false;
    this.body.arms[1].grip.add(s);
    this.emoji = s;
    return s;
  }

  private emojiTexture(emoji: string): Texture | null {
    const have = this.emojiTex.get(emoji);
    if (have) {
      // Most recently used last, so the oldest is evicted first.
      this.emojiTex.delete(emoji);
      this.emojiTex.set(emoji, have);
      return have;
    }
    const tex = this.kit.canvasTexture(96, 96, (ctx) => {
      ctx.fillStyle = '#ffffff';
      // Noto Color Emoji is the Linux desktop's counterpart of Segoe UI Emoji.
      ctx.font = `bold ${Math.round(96 * 0.78)}px "Segoe UI Emoji", "Segoe UI Symbol", "Noto Color Emoji", system-ui`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(emoji, 48, 96 * 0.55);
    });
    if (!tex) return null;
    this.emojiTex.set(emoji, tex);
    const shown = this.emoji?.material.map;
    for (const [key, t] of this.emojiTex) {
      if (this.emojiTex.size <= EMOJI_CACHE_MAX) break;
      if (t === tex || t === shown) continue;
      this.emojiTex.delete(key);
      this.kit.release(t);
    }
    return tex;
  }

  /** Emoji pictures currently cached. */
  get emojiCached(): number {
    return this.emojiTex.size;
  }

  /** Advances growth and the props' own motion; true while anything moves. */
  tick(dt: number, reduced: boolean): boolean {
    this.clock += dt;
    const t = this.clock;
    let moving = false;
    for (const [name, p] of this.built) {
      const target = p.on || p.sipping ? 1 : 0;
      if (!p.visible && target === 0) continue;
      const s = Math.max(0.01, damp(p.scale.x, target, target > p.scale.x ? 12 : 16, dt));
      p.scale.setScalar(s);
      p.visible = target === 1 || s > 0.03;
      if (name === 'butterfly' || name === 'ball' || Math.abs(s - target) > 0.02) moving = true;
      if (!p.visible) continue;
      if (name === 'butterfly') this.flutter(p, dt, t, reduced);
      else if (name === 'heart') p.rotation.z = reduced ? 0 : 0.07 * Math.sin(2.4 * t);
      else if (name === 'duet') {
        p.pulse?.(t, reduced);
        moving = true;
      } else if (name === 'jar') {
        if (p.settle?.(dt)) moving = true;
      } else if (name === 'laptop' && p.lid) {
        const want = 0.3 - 1.9 * p.shut;
        if (Math.abs(p.lid.rotation.x - want) > 0.01) {
          p.lid.rotation.x = damp(p.lid.rotation.x, want, 9, dt);
          moving = true;
        }
      }
    }
    if (this.emoji) {
      const e = this.emoji;
      const before = e.scale.x;
      const s = Math.max(0.001, damp(before, this.emojiHeld ? 0.5 : 0, 12, dt));
      e.scale.setScalar(s);
      e.visible = s > 0.02;
      if (Math.abs(s - before) > 0.005) moving = true;
    }
    return moving;
  }

  private flutter(p: Prop, dt: number, t: number, reduced: boolean): void {
    const landed = p.landed || p.perch > 0;
    const target = this.tmp;
    if (landed) {
      const antenna = this.body.antenna;
      antenna.updateWorldMatrix(true, false);
      antenna.localToWorld(target.copy(SIT_POINT));
      this.body.root.updateWorldMatrix(true, false);
      this.body.root.worldToLocal(target);
    } else {
      target.copy(p.to);
    }
    const bob = reduced || landed ? 0 : 1;
    const rate = landed ? 5.5 : 2.28;
    p.position.x = damp(p.position.x, target.x + bob * 0.16 * Math.sin(2.3 * t), rate, dt);
    p.position.y = damp(p.position.y, target.y + bob * 0.12 * Math.sin(3.7 * t), rate, dt);
    p.position.z = damp(p.position.z, target.z, rate, dt);
    p.rotation.z = bob * 0.19 * Math.sin(3.4 * t);
    const w = reduced ? 0.29 : landed ? 0.25 + 0.34 * Math.sin(5 * t) : 1.05 * Math.sin(18 * t);
    if (p.wings) {
      p.wings[0].rotation.y = -w;
      p.wings[1].rotation.y = w;
    }
  }
}
