// A butterfly visits: the pet watches it, pounces, follows it about, it
// lands on the pet for a moment and flies off. A tap on it perches it on the
// pet's hand for a moment while the scene waits (the scheduler holds it).
// Points are in pet units around the pet; s is the side it comes from.
import { clamp } from '../../shared';
import type { SceneContext, SceneProp } from '../behaviour/types';
import type { SceneRun } from '../life/life';

const Z = 0.9;

/** Where the pet looks to follow the butterfly at (x, y). */
export function butterflyGaze(x: number, y: number): { x: number; y: number } {
  return { x: clamp(x / 1.4, -1, 1), y: clamp((1.9 - y) / 1.4, -1, 1) };
}

export function* butterfly(sc: SceneContext): SceneRun {
  const { state: S, c, need } = sc;
  need.curious = Math.max(0, need.curious - 0.35);
  const rig = c.pet();
  const bf: SceneProp | null = rig?.prop?.('butterfly') ?? null;
  const s = sc.random() < 0.5 ? -1 : 1;
  const to = (x: number, y: number): void => {
    if (!bf?.to) return;
    bf.to.x = x;
    bf.to.y = y;
    bf.to.z = Z;
  };
  const look = (): void => {
    S.look = () => butterflyGaze(bf?.position.x ?? 0, bf?.position.y ?? 2);
  };

  try {
    if (bf) {
      bf.landed = false;
      bf.perch = 0;
      bf.position.x = 2.6 * s;
      bf.position.y = 3.5;
      bf.position.z = Z;
    }
    to(1.3 * s, 2.9);
    rig?.show?.('butterfly', true);
    look();
    yield 1.2;
    c.setMood('curious', 4);
    c.emit('ask');
    sc.chat('a butterfly?', 2.5);
    yield 1.5;
    to(0.45 * s, 2.35);
    yield 0.7;
    to(-1.5 * s, 3.3);
    sc.move('pounce');
    c.setMood('shy', 1.7);
    S.look = null;
    yield 1.2;
    look();
    const rounds = 3 + Math.floor(sc.rand(0, 3));
    for (let i = 0; i < rounds; i++) {
      const side = sc.random() < 0.5 ? -1 : 1;
      to(side * sc.rand(0.5, 1.5), sc.rand(2.4, 3.2));
      yield sc.rand(0.9, 1.6);
      const r = sc.random();
      if (r < 0.45) {
        c.setMood('joy', 1.4);
        if (bf?.to) bf.to.y = 3.6;
        yield sc.move('cheer');
      } else if (r < 0.75) {
        yield sc.walkTo(sc.placement.where().x + side * sc.rand(50, 140), 70);
      }
    }
    if (bf) bf.landed = true;
    c.setMood('surprised', 3);
    yield 2.4;
    if (bf) bf.landed = false;
    to(-3 * s, 4.4);
    c.setMood('happy', 3);
    yield 1.5;
    rig?.show?.('butterfly', false);
    S.look = null;
    yield sc.move('wave');
  } finally {
    if (bf) {
      bf.landed = false;
      bf.perch = 0;
    }
  }
}
