/** A pointer sample: page pixels and a time in milliseconds. */
export interface RubSample {
  x: number;
  y: number;
  t: number;
}

/**
 * How far the pointer moved between two samples, divided by `scale`; 0 when a
 * sample is missing, they are more than 200 ms apart or the step is a jump
 * (over 72) rather than a rub. The desk sums these to detect petting.
 */
export function rubStep(previous: RubSample | null | undefined, current: RubSample | null | undefined, scale: number): number {
  if (!previous || !current) return 0;
  if (Math.abs(current.t - previous.t) > 200) return 0;
  const d = Math.hypot(current.x - previous.x, current.y - previous.y) / scale;
  return Number.isFinite(d) && d <= 72 ? d : 0;
}
