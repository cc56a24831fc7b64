// Height of the top of the pet's head above the canvas bottom, as a fraction
// of the pet box height. Bubbles, the focus pill and the waiting button hang
// from this line, so it follows the head scale and the tall bunny ears.
export function headLine(head: number, ears: string): number {
  return 0.736 + (head - 1) * 0.445 + (ears === 'bunny' ? 0.056 : 0);
}
