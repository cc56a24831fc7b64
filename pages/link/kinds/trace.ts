// Whether a sky note's trace decodes; the format itself lives with the sky
// notes. DOM-free.
export { validTrace } from '../sky';
