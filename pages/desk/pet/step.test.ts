import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { petStep, STEP_STAGES, type HookStage, type StepStage } from './step';

function pet(trace?: (s: StepStage) => void) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  return { clock, ...createTestPet({ clock, random: seededRandom(2), store: new MemoryStorage(), deps: { trace } }) };
}

describe('the pet step', () => {
  it('runs its stages in the fixed order: time, cursor, timers, interaction, pose', () => {
    const seen: StepStage[] = [];
    const { b, clock } = pet((s) => seen.push(s));
    // The daily clock is due on this frame (the owner just moved).
    b.state.clockIn = 0;
    clock.advance(16);
    petStep(b, 0.016, 1);
    expect(seen).toEqual([...STEP_STAGES]);
  });

  it('hands each installed feature its stage in that order, with the cursor already sampled', () => {
    const calls: string[] = [];
    const { b, P, clock } = pet();
    const stages: HookStage[] = ['calls', 'pickup', 'poke', 'petting', 'deskLayout', 'waiting', 'focus', 'weather', 'partner', 'offers'];
    for (const s of stages) b.hooks[s] = (bb) => void calls.push(`${s}:${bb.sample.moved}`);
    P.pointNear(50);
    clock.advance(16);
    petStep(b, 0.016, 1);
    expect(calls).toEqual(stages.map((s) => `${s}:true`));
  });

  it('caps a long frame at 0.2 s and polls the cursor at the rate of the moment', () => {
    const { b, P, clock } = pet();
    clock.advance(5000);
    petStep(b, 5, 1);
    expect(b.state.t).toBeCloseTo(0.2);
    expect(P.lastHz).toBe(12);
    b.setAct('sleep');
    petStep(b, 0.1, 1.1);
    expect(P.lastHz).toBe(4);
    P.held = true;
    petStep(b, 0.1, 1.2);
    expect(P.lastHz).toBe(60);
  });

  it('runs timers from last to first and expires a timed mood', () => {
    const { b } = pet();
    const ran: number[] = [];
    b.state.timers.push({ t: 0.1, fn: () => ran.push(1) }, { t: 0.05, fn: () => ran.push(2) }, { t: 5, fn: () => ran.push(3) });
    b.ctx.setMood('joy', 0.1);
    petStep(b, 0.15, 1);
    expect(ran).toEqual([2, 1]);
    expect(b.state.timers).toHaveLength(1);
    expect(b.state.mood).toBe('neutral');
  });
});
