import type { Camera, Object3D } from 'three';
import { MOODS } from '../shared';
import type { Renderer } from '../render';

/** The bits of the pet a mood picture needs. */
export interface MoodGridPet {
  face: { set(mood: string, openness: number, gx: number, gy: number, time: number): boolean };
}

/**
 * One small picture of the pet per mood, copied from the renderer's canvas
 * right after each render (before the GPU's drawing buffer is let go).
 */
export function moodGrid(host: HTMLElement, renderer: Renderer, pet: MoodGridPet, scene: Object3D, camera: Camera, time: number): void {
  const doc = host.ownerDocument;
  const grid = doc.createElement('div');
  grid.className = 'mood-grid';
  grid.style.display = 'grid';
  grid.style.gridTemplateColumns = 'repeat(5, 140px)';
  grid.style.gap = '6px';
  grid.style.padding = '8px';
  host.append(grid);
  const src = renderer.canvas;
  for (const mood of MOODS) {
    const cell = doc.createElement('figure');
    cell.style.margin = '0';
    const tile = doc.createElement('canvas');
    tile.width = 140;
    tile.height = 165;
    const caption = doc.createElement('figcaption');
    caption.textContent = mood;
    caption.style.fontSize = '12px';
    caption.style.textAlign = 'center';
    cell.append(tile, caption);
    grid.append(cell);
    pet.face.set(mood, 1, 0, 0, time);
    renderer.render(scene, camera);
    if (renderer.tier !== 'still') tile.getContext('2d')?.drawImage(src, 0, 0, tile.width, tile.height);
  }
}
