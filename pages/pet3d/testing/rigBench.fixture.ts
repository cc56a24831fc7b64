// Benchmark fixture, run in headless Chromium by bench/rig.bench.ts: building
// the rig, and one frame of posing it with a clip playing, every floating
// symbol alive and every accessory on. Not part of the page build.
import { Scene } from 'three';
import { defaultConfig } from '../../shared';
import { ACCESSORY_NAMES } from '../props/accessories';
import { ExpressionsPose } from '../expressions/pose';
import { buildRig } from '../rig';

/** Milliseconds per build, one sample per build. */
export function buildTimes(n: number, lite: boolean): number[] {
  const cfg = defaultConfig();
  cfg.lite = lite;
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const t0 = performance.now();
    const pet = buildRig(cfg);
    out.push(performance.now() - t0);
    pet.dispose();
  }
  return out;
}

/** Milliseconds per posed frame, averaged over batches of `batch` frames (the timer is coarse). */
export function poseTimes(batches: number, batch: number): { samples: number[]; symbols: number } {
  const scene = new Scene();
  const pet = buildRig(defaultConfig());
  scene.add(pet.root);
  pet.wear(ACCESSORY_NAMES);
  for (let i = 0; i < 14; i++) pet.emit('heart', { life: 1e9 });
  const ep = new ExpressionsPose();
  const dt = 1 / 30;
  let t = 0;
  const frame = () => {
    if (!ep.clip.playing) ep.play('dance');
    t += dt;
    const rec = ep.record(dt, pet, false);
    ep.apply(pet, rec, { t, dt, mood: 'happy', lookX: 0.2, lookY: 0, reduced: false });
  };
  for (let i = 0; i < 60; i++) frame();
  const samples: number[] = [];
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) frame();
    samples.push((performance.now() - t0) / batch);
  }
  let symbols = 0;
  pet.root.traverse((o) => (symbols += o.type === 'Sprite' && o.visible && o.parent === pet.root ? 1 : 0));
  pet.dispose();
  return { samples, symbols };
}
