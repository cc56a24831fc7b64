// DOM-free. What the owner is told when a sky note cannot be sent, replied
// to or shown.

/** A stored or received note whose drawing does not decode. */
export const SKY_INVALID = 'Invalid sky note.';
export const SKY_CHECK_CONNECTION = 'Check your connection in Together before sending.';
export const SKY_QUEUE_FAILED = 'Couldn’t queue this drawing. Your draft is still here.';
export const SKY_NO_ROOM = 'This drawing has no room for more strokes.';
export const SKY_REPLY_OPEN = 'Finish or cancel the drawing in Sky notes first.';
export const SKY_REPLY_MISSING = 'Open the sky note again on your desk to draw together.';
export const SKY_REPLY_OPENING = 'Opening the drawing from your desk…';
export const SKY_STROKES_FULL = 'All 16 strokes are in use. Undo a stroke to keep drawing.';
export const SKY_PAUSED = 'Resume delivery to send a drawing.';
export const SKY_RESUME_TO_DRAW = 'Resume delivery to draw together.';
