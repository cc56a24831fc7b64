import type { Renderer } from './renderer';

/**
 * The pet's still picture (256 × 256, transparent), shown when nothing can
 * draw. The default pet rather than the program icon: the icon is a plain
 * robot face that looks nothing like the pet, while this picture stands in the
 * pet's own box, so a touch on it still finds the part it lands on.
 */
export const STILL_PICTURE = '/pet-still.png';

/**
 * The last tier: the pet as a still picture behind the canvas. It draws
 * nothing, but keeps the world matrices fresh so touch zones still work.
 */
export function createStillRenderer(canvas: HTMLCanvasElement): Renderer {
  const s = canvas.style;
  s.backgroundImage = `url("${STILL_PICTURE}")`;
  s.backgroundPosition = '50% 72%';
  s.backgroundSize = 'auto 47%';
  s.backgroundRepeat = 'no-repeat';
  return {
    tier: 'still',
    canvas,
    simplified: true,
    render(scene, camera) {
      scene.updateMatrixWorld();
      camera.updateMatrixWorld();
    },
    setSize() {},
    setClearColor() {},
    setQuality() {},
    dispose() {},
  };
}
