import { cleanLine, hexColour } from '../../shared';
import { GESTURES } from './clips';
import { ExpressionsPose } from './pose';
import type { PosablePet } from './posePipeline';
import { newPose } from '../rig/poseRecord';

/** The development view's expression options, from its query string. */
export interface ExpressionsDevOptions {
  mood: string;
  /** Gesture clip to loop. */
  clip: string;
  /** Holds the clip at this normalised time (0 to 1) instead of playing it. */
  at: number | null;
  /** Face screen to show, and its data ("jar" takes "count:label"). */
  screen: string;
  data: string;
  /** Chest badge kind and colour. */
  badge: string;
  badgeColour: string;
  /** Symbol released every 0.4 s. */
  emit: string;
  /** Dragon fire 0 to 1 (the dragon face), or null. */
  fire: number | null;
  gx: number;
  gy: number;
  /** No blinking (steady screenshots). */
  still: boolean;
  reduced: boolean;
  together: boolean;
}

const word = (v: string | null): string => (v ?? '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 40);
const num = (v: string | null, lo: number, hi: number): number | null => {
  if (v === null || v.trim() === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : null;
};

export function expressionsDevOptions(query: string): ExpressionsDevOptions {
  const q = new URLSearchParams(query);
  return {
    mood: word(q.get('mood')) || 'neutral',
    clip: word(q.get('clip')),
    at: num(q.get('at'), 0, 0.9999),
    screen: word(q.get('screen')),
    data: cleanLine(q.get('data') ?? '', 40),
    badge: word(q.get('badge')),
    badgeColour: hexColour(q.get('badgeColour')) ?? '#ff7fae',
    emit: word(q.get('emit')),
    fire: num(q.get('fire'), 0, 1),
    gx: num(q.get('gx'), -1, 1) ?? 0,
    gy: num(q.get('gy'), -1, 1) ?? 0,
    still: q.get('still') === '1',
    reduced: q.get('reduce') === '1',
    together: q.get('together') === '1',
  };
}

type DevPet = PosablePet & { chest(kind?: string | null, colour?: string): void };

/**
 * Drives a pet in the development view: its mood, a looping or held gesture
 * clip, a face screen, a chest badge and floating symbols, all through the
 * same per-frame rules the pages use.
 */
export function expressionsDev(pet: DevPet, o: ExpressionsDevOptions): { step(t: number, dt: number): void } {
  const ep = new ExpressionsPose({ gazeRate: 1000 });
  let picture: string | null = null;
  let pictureArg: unknown;
  if (o.screen) {
    picture = o.screen;
    if (o.screen === 'jar') {
      const [count, ...label] = o.data.split(':');
      pictureArg = { count: Number(count) || 0, label: label.join(':') };
    } else {
      pictureArg = o.data;
    }
  }
  if (o.badge) pet.chest(o.badge, o.badgeColour);
  const clip = Object.hasOwn(GESTURES, o.clip) ? GESTURES[o.clip]! : null;
  let nextEmit = 0;
  return {
    step(t, dt) {
      if (o.still) ep.motion.blinkIn = 1e9;
      let p = newPose();
      if (clip && o.at !== null) {
        clip.pose(o.at, p);
      } else {
        if (clip && !ep.clip.playing) ep.play(o.clip);
        p = ep.record(dt, pet, o.reduced);
      }
      if (o.emit && t >= nextEmit) {
        pet.emit(o.emit);
        nextEmit = t + 0.4;
      }
      const facing = (pet.rig.rotation as unknown as { y?: number }).y ?? 0;
      ep.apply(pet, p, {
        t,
        dt: Math.min(dt, 0.2),
        mood: o.mood,
        lookX: o.gx,
        lookY: o.gy,
        reduced: o.reduced,
        facing,
        fire: o.fire,
        picture,
        pictureArg,
        together: o.together,
        props: true,
      });
    },
  };
}
