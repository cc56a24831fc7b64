// Touch and bubbles. (1) The interaction stage of the pet step (from calls
// to offer time-outs, all touch features installed) while the owner drags
// the pet at 60 Hz, in Node with seeded randomness: time per step. (2) The
// speech bubble shown and hidden in the real pet page (WebKit under Xvfb):
// main-thread time of each, including the style and layout it causes. The
// page's clock counts whole milliseconds there, so each figure is the mean of
// ten in a row (rounding errors cancel in a sum); p50 and p95 are over those means.
import { existsSync } from 'node:fs';
import { MemoryStorage } from '../tests/support';
import { startDesktop } from '../tests/host/desktop';
import { hostBinary, petDrawn, startHost } from '../tests/host/host';
import { petStep } from '../pages/desk/pet/step';
import { createTalkingPet } from '../pages/desk/testing/talkingPet';
import { median, percentile, report } from './report';

const DT = 1 / 60;

function dragStage(): number[] {
  const clock = {
    t: new Date(2024, 2, 4, 10, 0).getTime(),
    now() {
      return this.t;
    },
    advance(ms: number) {
      this.t += ms;
      return this.t;
    },
  };
  let seed = 42;
  const random = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return seed / 4294967296;
  };
  let start = 0;
  let stage = 0;
  const pet = createTalkingPet({
    clock,
    random,
    store: new MemoryStorage(),
    deps: {
      scenes: {},
      trace: (s) => {
        if (s === 'calls') start = performance.now();
        else if (s === 'pose') stage = performance.now() - start;
      },
    },
  });
  const { b, P, touch } = pet;
  let time = 1;
  const step = (i: number) => {
    // The cursor sweeps back and forth with the pet in hand.
    P.pointAt(900 + 300 * Math.sin(i / 40), 990 + 40 * Math.cos(i / 55));
    P.vx = 450 * Math.cos(i / 40);
    clock.advance(DT * 1000);
    time += DT;
    petStep(b, DT, time);
    pet.runTimers();
  };
  P.pointAt(P.x + 5, 990);
  touch.press({ part: 'belly', x: 5, y: 0, time: clock.now() }, { ...P.abs });
  const samples: number[] = [];
  for (let i = 0; i < 600; i++) step(i);
  for (let i = 0; i < 6000; i++) {
    step(600 + i);
    samples.push(stage);
  }
  if (b.state.act !== 'held') throw new Error('the pet was not held during the drag');
  return samples;
}

async function bubbleInPage(): Promise<{ show: number[]; hide: number[] } | null> {
  if (!existsSync(hostBinary)) {
    console.error('touch bench: the test build is needed for the bubble figures (make build-test)');
    return null;
  }
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk);
    try {
      await host.mapped();
      await petDrawn(host, 2);
      return await host.evaluate<{ show: number[]; hide: number[] }>(
        'main',
        `const d = globalThis.__pomuDesk;
         d.behaviour.life.stop();
         const ctx = d.behaviour.ctx;
         const bubble = document.getElementById('bubble');
         const lines = ['hi {owner}! boop!', 'I walked all the way to the end of the desk and back, and now I would like a nap.'];
         const show = [], hide = [];
         for (let k = 0; k < 60; k++) {
           let s = 0, h = 0;
           for (let i = 0; i < 10; i++) {
             const a = performance.now();
             ctx.say(lines[i % 2], 5, i % 3 === 0 ? { force: true, asking: true, buttons: [['okay', () => {}], ['later', () => {}]] } : { force: true });
             // What the next frame's layout of the bubble costs, forced here.
             void bubble.offsetWidth;
             const b = performance.now();
             ctx.hush();
             void bubble.offsetWidth;
             const c = performance.now();
             s += b - a;
             h += c - b;
           }
           if (k >= 5) { show.push(s / 10); hide.push(h / 10); }
           await new Promise((r) => setTimeout(r, 20));
         }
         return { show, hide };`,
      );
    } finally {
      await host.stop();
    }
  } finally {
    await desk.stop();
  }
}

async function main(): Promise<void> {
  const drag = dragStage();
  report('touch.drag-stage.p50', median(drag), 'ms', 0.2);
  report('touch.drag-stage.p95', percentile(drag, 95), 'ms', 0.2);
  const bubble = await bubbleInPage();
  if (!bubble) process.exit(1);
  report('touch.bubble-show.p50', median(bubble.show), 'ms', 2);
  report('touch.bubble-show.p95', percentile(bubble.show, 95), 'ms', 2);
  report('touch.bubble-hide.p50', median(bubble.hide), 'ms', 2);
  report('touch.bubble-hide.p95', percentile(bubble.hide, 95), 'ms', 2);
}

void main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
