// The pet's box at size 1, in logical pixels: the pet window, the camera's
// aspect and the pet's width on the desk are all sized from it.
export const PET_BOX_WIDTH = 280;
export const PET_BOX_HEIGHT = 330;
