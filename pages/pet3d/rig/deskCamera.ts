import { PerspectiveCamera } from 'three';
import { PET_BOX_HEIGHT, PET_BOX_WIDTH } from '../../shared';

/**
 * The pet window's camera: a narrow lens from a little above, framing the pet
 * standing at the origin. The page resets the aspect when the canvas changes.
 */
export function deskCamera(aspect = PET_BOX_WIDTH / PET_BOX_HEIGHT): PerspectiveCamera {
  const cam = new PerspectiveCamera(28, aspect, 0.1, 50);
  cam.position.set(0, 2.7, 9);
  cam.lookAt(0, 2.1, 0);
  cam.updateMatrixWorld();
  return cam;
}
