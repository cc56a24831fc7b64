import { Group, Mesh, MeshBasicMaterial, Sprite, SpriteMaterial } from 'three';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../../../tests/support';
import { expressionsFx } from './fx';
import { FaceRecorder } from '../testing/faceRecorder';
import type { RigFxParts } from '../rig';

function makeParts() {
  const canvases: FaceRecorder[] = [];
  const makeCanvas = (w: number, h: number) => {
    const ctx = new FaceRecorder();
    canvases.push(ctx);
    return { width: w, height: h, getContext: () => ctx } as unknown as HTMLCanvasElement;
  };
  const paleFlat = new MeshBasicMaterial();
  const body = {
    chestHeart: new Mesh(undefined, new MeshBasicMaterial()),
    chestBadge: new Mesh(undefined, new MeshBasicMaterial()),
    chestGlow: new Sprite(new SpriteMaterial()),
  };
  body.chestBadge.visible = false;
  const root = new Group();
  const kit = { makeCanvas, simplified: false, colors: { accent: '#b7a3ee', body: '#faf6f8' }, paleFlat };
  const parts = { kit, body, root, lite: false, head: 1 } as unknown as RigFxParts;
  return { parts, body, root, canvases, paleFlat };
}

describe('expressions layer of the rig', () => {
  it('swaps the chest heart for a badge and back, drawing each badge once', () => {
    const { parts, body, canvases } = makeParts();
    const fx = expressionsFx(parts, { random: seededRandom(1) });
    fx.chest('happy', '#33cc66');
    expect([body.chestBadge.visible, body.chestHeart.visible]).toEqual([true, false]);
    const tex = body.chestBadge.material.map;
    fx.chest(null);
    expect([body.chestBadge.visible, body.chestHeart.visible]).toEqual([false, true]);
    fx.chest('happy', '#33cc66');
    expect(body.chestBadge.material.map).toBe(tex);
    expect(canvases).toHaveLength(1);
  });

  it('draws a badge with a bad colour in the default pink and bounds the badge cache', () => {
    const { parts, canvases } = makeParts();
    const fx = expressionsFx(parts);
    fx.chest('loved', 'red;x');
    expect(canvases[0]!.calls('fill')[0]!.fillStyle).toBe('#ff7fae');
    for (let i = 0; i < 40; i++) fx.chest('loved', `#0000${i.toString(16).padStart(2, '0')}`);
    fx.chest('loved', '#000000'); // evicted long ago: drawn again
    expect(canvases).toHaveLength(1 + 40 + 1);
  });

  it('lights the chest in the mood colour while a badge shows', () => {
    const { parts, body } = makeParts();
    const fx = expressionsFx(parts);
    fx.chest('happy', '#00ff00');
    fx.lights(0, {});
    expect(body.chestGlow.material.color.getHexString()).toBe('00ff00');
  });

  it('frees symbol sprites and textures on dispose', () => {
    const { parts, root } = makeParts();
    const fx = expressionsFx(parts);
    fx.emit('heart');
    fx.emit('steam');
    expect(root.children).toHaveLength(3);
    expect(fx.tick(0.1, false)).toBe(true);
    fx.dispose();
    expect(root.children).toHaveLength(0);
  });
});
