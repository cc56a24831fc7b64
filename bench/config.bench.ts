// Normalising the pet configuration: the pet page checks the stored record
// every 5 s and the editor on every change. Measured on the default record
// and on a full-size one (every list at its cap, every text at its cap),
// against a baseline of JSON.parse(JSON.stringify()) of the same record in
// the same run.
import { defaultCards } from '../pages/shared/defaultCards';
import { defaultConfig, normaliseConfig, CARDS_MAX, DATES_MAX, NOTES_MAX, NOTE_LENGTH } from '../pages/shared';
import { median, report } from './report';

function fullSize(): unknown {
  const cfg = defaultConfig();
  const cards = defaultCards();
  return {
    ...cfg,
    name: 'n'.repeat(24),
    owner: 'o'.repeat(24),
    giver: 'g'.repeat(32),
    giftFrom: 'f'.repeat(32),
    notes: Array.from({ length: NOTES_MAX }, (_, i) => `${i} `.padEnd(NOTE_LENGTH, 'letter ')),
    dates: Array.from({ length: DATES_MAX }, (_, i) => ({ label: 'd'.repeat(80), m: (i % 12) + 1, d: (i % 28) + 1 })),
    cards: Array.from({ length: CARDS_MAX }, (_, i) => ({ ...cards[i % cards.length]!, say: 's'.repeat(120) })),
  };
}

function perCall(fn: () => unknown, calls: number): number {
  const samples: number[] = [];
  for (let round = 0; round < 25; round++) {
    const t0 = performance.now();
    for (let i = 0; i < calls; i++) fn();
    samples.push((performance.now() - t0) / calls);
  }
  return median(samples);
}

const small = JSON.parse(JSON.stringify(defaultConfig())) as unknown;
const big = JSON.parse(JSON.stringify(fullSize())) as unknown;
for (let i = 0; i < 2000; i++) normaliseConfig(i % 2 ? small : big); // warm up

const base = perCall(() => JSON.parse(JSON.stringify(big)), 200);
const d = perCall(() => normaliseConfig(small), 400);
const f = perCall(() => normaliseConfig(big), 200);
report('config.normalise.default', d, 'ms', 0.5);
report('config.normalise.full', f, 'ms', 0.5);
report('config.normalise.full.vs_json_copy', f / base, 'x', 10);
