// The preview's stage: its renderer on the side panel's canvas, the lit scene
// and the camera, which stands back for a big head or long ears.
import { PerspectiveCamera, Scene } from 'three';
import type { PetConfig } from '../../shared';
import { createRenderer, type Renderer } from '../../render';
import { applyLights } from '../../pet3d';
import { previewCamera } from './logic';

export const PREVIEW_SIZE = 254;

export interface PreviewStage {
  readonly renderer: Renderer;
  readonly canvas: HTMLCanvasElement;
  readonly scene: Scene;
  readonly camera: PerspectiveCamera;
  /** Stands the camera where this look fits in frame. */
  place(look: PetConfig['look']): void;
  dispose(): void;
}

export async function installStage(given: HTMLCanvasElement, cfg: PetConfig): Promise<PreviewStage> {
  const renderer = await createRenderer(given, cfg.lite);
  renderer.setClearColor(0x000000, 0);
  renderer.setSize(PREVIEW_SIZE, PREVIEW_SIZE, false);
  const scene = new Scene();
  applyLights(scene);
  const camera = new PerspectiveCamera(25, 1, 0.1, 50);
  const place = (look: PetConfig['look']) => {
    const c = previewCamera(look.head, look.ears);
    camera.position.set(0, c.y, c.z);
    camera.lookAt(0, c.lookY, 0);
    camera.updateMatrixWorld();
  };
  place(cfg.look);
  return { renderer, canvas: renderer.canvas, scene, camera, place, dispose: () => renderer.dispose() };
}
