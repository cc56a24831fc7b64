import { Group, Texture } from 'three';
import { describe, expect, it } from 'vitest';
import { SYMBOLS } from '../../shared';
import { seededRandom } from '../../../tests/support';
import { FaceRecorder } from '../testing/faceRecorder';
import { SymbolPool } from './symbols';
import { SYMBOL_KINDS, symbolsDraw } from './symbolsDraw';

function makePool(lite = false) {
  const root = new Group();
  const made: string[] = [];
  const pool = new SymbolPool(root, {
    lite,
    head: 1,
    random: seededRandom(3),
    texture: (s) => (made.push(s), new Texture()),
  });
  return { root, pool, made };
}

describe('floating symbols', () => {
  it('drops a symbol beyond 14 live ones (5 in lite) and reuses hidden sprites', () => {
    for (const [lite, cap] of [
      [false, 14],
      [true, 5],
    ] as const) {
      const { root, pool } = makePool(lite);
      for (let i = 0; i < cap + 1; i++) pool.emit('heart');
      expect([lite, pool.size, pool.alive, root.children.length]).toEqual([lite, cap, cap, cap]);
      pool.tick(2, false); // all expire
      expect(pool.alive).toBe(0);
      pool.emit('note');
      expect([pool.size, pool.alive]).toEqual([cap, 1]);
    }
  });

  it('makes each texture once per kind and none for an unknown symbol', () => {
    const { pool, made } = makePool();
    for (let i = 0; i < 3; i++) pool.emit('heart');
    pool.tick(2, false);
    pool.emit('heart');
    pool.emit('star');
    pool.emit('sparkles');
    expect(made).toEqual(['heart', 'star']);
    expect(pool.alive).toBe(1 + 1);
  });

  it('puffs steam twice beside the head whatever the options say', () => {
    const { root, pool } = makePool();
    pool.emit('steam', { x: 5, y: 5, size: 3, life: 10 });
    const puffs = root.children;
    expect(puffs).toHaveLength(2);
    expect(puffs.map((s) => s.position.x)).toEqual([-0.92, 0.92]);
    expect(puffs.every((s) => s.position.y === 2.29)).toBe(true);
    pool.tick(0.91, false);
    expect(pool.alive).toBe(0);
  });

  it('rises, pops in and fades; under reduced motion it stays put and only fades', () => {
    const moving = makePool();
    moving.pool.emit('star', { x: 0.5, y: 2, vx: 0.2, vy: 0.64 });
    const sprite = moving.root.children[0]!;
    moving.pool.tick(0.73, false);
    expect(sprite.position.y).toBeCloseTo(2 + 0.64 * 0.73);
    expect(sprite.scale.x).toBeGreaterThan(0.36);

    const calm = makePool();
    calm.pool.emit('star', { x: 0.5, y: 2 });
    const still = calm.root.children[0] as unknown as { position: { x: number; y: number }; scale: { x: number }; material: { opacity: number } };
    calm.pool.tick(0.73, true);
    expect([still.position.x, still.position.y, still.scale.x]).toEqual([0.5, 2, 0.36]);
    calm.pool.tick(0.6, true);
    expect(still.material.opacity).toBeCloseTo(3.6 * (1 - 1.33 / 1.46));
  });

  it('flies to a target and frees everything on dispose', () => {
    const { root, pool } = makePool();
    pool.emit('heart', { x: 0, y: 2, to: { x: 1, y: 3, z: 0.5 } });
    pool.tick(1.45, false);
    expect(root.children[0]!.position.x).toBeCloseTo(1, 3);
    pool.dispose();
    expect(root.children).toHaveLength(0);
    expect(pool.size).toBe(0);
  });
});

describe('symbol pictures', () => {
  it('draws every card symbol and the extra ones, nothing for an unknown', () => {
    for (const s of new Set([...SYMBOLS, ...SYMBOL_KINDS])) {
      const ctx = new FaceRecorder();
      expect([s, symbolsDraw(ctx, s)]).toEqual([s, true]);
      expect(ctx.calls('fill').length).toBeGreaterThan(0);
    }
    expect(symbolsDraw(new FaceRecorder(), 'unicorn')).toBe(false);
  });

  it('outlines in cream over a soft shadow, then fills without it', () => {
    const ctx = new FaceRecorder();
    symbolsDraw(ctx, 'flower');
    const [outline] = ctx.calls('stroke');
    expect(outline).toMatchObject({ strokeStyle: '#fffaf7', lineWidth: 8, shadowColor: '#58305e73', shadowBlur: 5 });
    const [fill, centre] = ctx.calls('fill');
    expect(fill!.shadowBlur).toBe(0);
    expect(centre!.fillStyle).toBe('#fff090');
    // Five petals, one path.
    expect(ctx.calls('arc').filter((c) => c.args[2] === 18)).toHaveLength(5 * 2);
  });
});
