// One line per figure, the format `make bench` promises.
export function report(name: string, value: number, unit: string, budget: number, lowerIsBetter = true): void {
  const ok = lowerIsBetter ? value <= budget : value >= budget;
  const v = Number.isInteger(value) ? String(value) : value.toFixed(3);
  console.log(`bench ${name} ${v} ${unit} budget ${budget} ${ok ? 'ok' : 'over'}`);
}

/** Median of a list of samples. */
export function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid]! : (s[mid - 1]! + s[mid]!) / 2;
}

/** The p-th percentile (0..100) of a list of samples. */
export function percentile(samples: number[], p: number): number {
  const s = [...samples].sort((a, b) => a - b);
  const i = Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1));
  return s[i]!;
}
