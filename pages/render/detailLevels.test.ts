import { Mesh, MeshBasicMaterial, PerspectiveCamera, Scene, SphereGeometry } from 'three';
import { describe, expect, it } from 'vitest';
import { addDetailLevels, DETAIL_PIXELS, detailError, detailFor } from './detailLevels';
import { createSoftwareRaster } from './softwareRaster';

const sphere = () => new SphereGeometry(1, 48, 32);

describe('detail levels', () => {
  it('picks the coarsest level that stays within the bound, keeping the one in use near it', () => {
    const g = sphere();
    const [coarse, fine] = addDetailLevels(g, [0.01, 0.002], ['uv']);
    expect(coarse!.index!.count).toBeLessThan(fine!.index!.count);
    const at = (drift: number, error: number) => (drift * DETAIL_PIXELS) / error;
    expect(detailFor(g, at(0.5, 0.01))).toBe(coarse);
    expect(detailFor(g, at(1.5, 0.01))).toBe(fine);
    expect(detailFor(g, at(2, 0.002))).toBe(g);
    // just past the bound the level drawn stays; one not drawn is not taken
    expect(detailFor(g, at(1.05, 0.01), coarse)).toBe(coarse);
    expect(detailFor(g, at(1.05, 0.01), fine)).toBe(fine);
    expect(detailFor(g, at(1.5, 0.01), coarse)).toBe(fine);
  });

  it('draws the source once it was reshaped or is drawn in part, and frees the levels with it', () => {
    const g = sphere();
    const [level] = addDetailLevels(g, [0.01], ['uv']);
    expect(detailFor(g, 1)).toBe(level);
    g.setDrawRange(0, 30);
    expect(detailFor(g, 1)).toBe(g);
    g.setDrawRange(0, Infinity);
    g.getAttribute('position').needsUpdate = true;
    expect(detailFor(g, 1)).toBe(g);
    let freed = false;
    level!.addEventListener('dispose', () => (freed = true));
    g.dispose();
    expect(freed).toBe(true);
  });

  it('is what the rasteriser draws for a part at its size', () => {
    const g = sphere();
    const full = g.index!.count / 3;
    const raster = createSoftwareRaster(() => null);
    raster.setSize(100, 100);
    const scene = new Scene();
    const camera = new PerspectiveCamera(30, 1, 0.1, 100);
    camera.position.set(0, 0, 6);
    scene.add(new Mesh(g, new MeshBasicMaterial({ color: 0xff0000 })));
    raster.render(scene, camera);
    expect(raster.triangles).toBe(full);
    // a level made for this size is drawn, and drawn again when the view comes close
    const [level] = addDetailLevels(g, [detailError(60)], ['uv']);
    raster.render(scene, camera);
    expect(raster.triangles).toBe(level!.index!.count / 3);
    expect(raster.changed.length).toBeGreaterThan(0);
    camera.position.set(0, 0, 2);
    raster.render(scene, camera);
    expect(raster.triangles).toBe(full);
  });
});
