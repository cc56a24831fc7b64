import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import {
  loadPersonalTasks, loadReminders, loadTasks, saveJson, STORAGE_KEYS, type Reminder,
} from '../../shared';
import { createTalkingPet } from '../testing/talkingPet';
import { SAVE_FAILED } from './deskPlan';

const MIN = 60000;

/** Storage that stops keeping writes once `frozen` is set (a full disk). */
class FreezingStorage extends MemoryStorage {
  frozen = false;
  override setItem(key: string, value: string): void {
    if (!this.frozen) super.setItem(key, value);
  }
}

function setup(o: { reminders?: Partial<Reminder>[]; personal?: object[]; shared?: object[]; role?: 'a' | 'b' } = {}) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const store = new FreezingStorage();
  saveJson(STORAGE_KEYS.reminders, (o.reminders ?? []).map((r, i) => ({ id: `r${i}`, text: `rem ${i}`, at: clock.now() - MIN, ...r })), store);
  saveJson(STORAGE_KEYS.personalTasks, o.personal ?? [], store);
  saveJson(STORAGE_KEYS.tasks, o.shared ?? [], store);
  const pet = createTalkingPet({ clock, random: seededRandom(3), store, deps: { scenes: {} }, ...(o.role ? { role: o.role } : {}) });
  const offerDue = () => {
    const due = pet.planOffers.sources.dueReminder();
    due?.offer();
    return due;
  };
  const press = (label: string) => {
    const btn = pet.view.content?.buttons.find((x) => x.label === label);
    if (!btn) throw new Error(`no button ${label}: ${JSON.stringify(pet.view.content)}`);
    btn.run();
  };
  return { clock, store, pet, offerDue, press, words: () => pet.view.content?.words ?? '' };
}

describe('due reminders on the desk', () => {
  it('holds the earliest due one up with done and snooze buttons, the partner’s marked', () => {
    const { pet, offerDue } = setup({
      reminders: [{ text: 'later', at: Date.now() + 1e12 }, { text: 'water plants', from: 'partner' }, { text: 'older', at: new Date(2024, 2, 4, 9).getTime() }],
    });
    pet.cfg.giver = 'Alex';
    expect(offerDue()?.partner).toBe(false);
    expect(pet.view.content?.words).toBe('⏰ older\n(tap me when done)');
    expect(pet.view.content?.buttons.map((x) => x.label)).toEqual(['✓ done', '10 min', '1 h', 'tomorrow']);
  });

  it('the owner’s own waits out every mode; a partner’s only do-not-disturb and paused delivery', () => {
    const { pet } = setup({ reminders: [{ text: 'mine' }, { text: 'theirs', from: 'partner', at: Date.now() + 1e12 }] });
    pet.b.ctx.mode = () => 'focus';
    expect(pet.planOffers.sources.dueReminder()).toBeNull();
    pet.b.ctx.mode = () => 'quiet';
    expect(pet.planOffers.sources.dueReminder()).toBeNull();
    pet.b.ctx.mode = () => '';
    expect(pet.planOffers.sources.dueReminder()?.partner).toBe(false);
  });

  it('a partner’s reminder is held back while delivery is paused', () => {
    const { pet } = setup({ reminders: [{ text: 'theirs', from: 'partner' }] });
    pet.b.ctx.mode = () => 'focus';
    expect(pet.planOffers.sources.dueReminder()?.partner).toBe(true);
    pet.b.partner.paused = () => true;
    expect(pet.planOffers.sources.dueReminder()).toBeNull();
  });

  it('asks again after reask minutes up to tries, then drops it or moves a repeating one on', () => {
    for (const every of ['', 'day'] as const) {
      const { clock, store, pet, offerDue } = setup({ reminders: [{ text: 'stretch', reask: 10, tries: 1, every }] });
      // A brush-off also quiets the pet for quietMin, which holds the owner's own reminders back.
      pet.cfg.care.quietMin = 5;
      offerDue();
      pet.offers.nope();
      expect(loadReminders(store)).toMatchObject([{ asked: 1, at: clock.now() + 10 * MIN }]);
      const reasked = clock.now() + 10 * MIN;
      clock.advance(9 * MIN);
      expect(pet.planOffers.sources.dueReminder()).toBeNull();
      clock.advance(MIN);
      offerDue();
      expect(pet.view.content?.words).toContain('stretch');
      pet.offers.nope();
      const left = loadReminders(store);
      // The next occurrence follows the stored time, which the re-ask moved.
      if (every) expect(left).toMatchObject([{ asked: 0, at: reasked + 24 * 60 * MIN }]);
      else expect(left).toEqual([]);
    }
  });

  it('an unanswered offer counts as brushed off after 180 s', () => {
    const { clock, store, pet, offerDue } = setup({ reminders: [{ text: 'stretch', reask: 10, tries: 2 }] });
    offerDue();
    pet.run(181, 0.2);
    expect(pet.b.state.offer).toBeNull();
    expect(loadReminders(store)).toMatchObject([{ asked: 1, at: expect.any(Number) }]);
    expect(loadReminders(store)[0]!.at).toBeGreaterThan(clock.now() + 9 * MIN);
  });

  it('done removes it (a repeating one comes back at its next time), counts it and acknowledges a partner’s', () => {
    const { clock, store, pet, offerDue, press, words } = setup({ reminders: [{ text: 'pills', from: 'partner', every: 'day', asked: 1 }] });
    const at = clock.now() - MIN;
    offerDue();
    press('✓ done');
    expect(words()).toBe('done! ✓');
    expect(pet.b.state.mood).toBe('happy');
    expect(loadReminders(store)).toMatchObject([{ id: 'r0', at: at + 24 * 60 * MIN, asked: 0, ch: clock.now() }]);
    expect(pet.jar).toEqual(['reminder/together']);
    expect(pet.sent).toEqual([{ k: 'ack', ref: 'r0', what: 'done', about: 'rem' }]);
  });

  it.each([
    ['10 min', 10 * MIN],
    ['1 h', 60 * MIN],
    ['tomorrow', new Date(2024, 2, 5, 9).getTime() - new Date(2024, 2, 4, 10).getTime()],
  ])('snooze %s moves it, acknowledged with the new time', (label, delta) => {
    const { clock, store, pet, offerDue, press } = setup({ reminders: [{ text: 'a', from: 'partner' }, { text: 'b', at: Date.now() + 1e12 }] });
    offerDue();
    press(label);
    const list = loadReminders(store);
    expect(list.map((r) => r.text)).toEqual(['b', 'a']);
    expect(list[1]).toMatchObject({ at: clock.now() + delta, asked: 0 });
    expect(pet.sent).toEqual([{ k: 'ack', ref: 'r0', what: 'snoozed', about: 'rem', at: clock.now() + delta }]);
    expect(pet.jar).toEqual([]);
  });

  it('a save that does not hold says so and counts and sends nothing', () => {
    const { store, pet, offerDue, press, words } = setup({ reminders: [{ text: 'pills', from: 'partner' }] });
    offerDue();
    store.frozen = true;
    press('✓ done');
    expect(words()).toBe(SAVE_FAILED);
    expect(pet.jar).toEqual([]);
    expect(pet.sent).toEqual([]);
    expect(loadReminders(store)).toHaveLength(1);
  });

  it('a reminder the editor changed meanwhile is left alone and the offer clears', () => {
    const { store, pet, offerDue, press } = setup({ reminders: [{ text: 'pills', ch: 1 }] });
    offerDue();
    saveJson(STORAGE_KEYS.reminders, [{ id: 'r0', text: 'pills, two', at: 1, ch: 2 }], store);
    expect(pet.planOffers.sources.offerStillValid()).toBe(false);
    press('✓ done');
    expect(pet.b.state.offer).toBeNull();
    expect(loadReminders(store)).toMatchObject([{ text: 'pills, two' }]);
    expect(pet.jar).toEqual([]);
  });
});

describe('tasks on the desk', () => {
  const task = (id: string, t: string, more: object = {}) => ({ id, t, ch: 1, ...more });

  it('brings up the first open task, counts down and ends with "all done! ✓"', () => {
    const { store, pet, press, words } = setup({ personal: [task('p1', 'water plants'), task('p2', 'done one', { done: true }), task('p3', 'call mum')] });
    expect(pet.planOffers.offerFirstTask()).toBe(true);
    expect(words()).toBe('📝 water plants');
    expect(pet.view.content?.buttons.map((x) => x.label)).toEqual(['✓ done', 'later']);
    press('✓ done');
    expect(words()).toBe('done! ✓ 1 left');
    expect(pet.b.state.mood).toBe('joy');
    pet.planOffers.offerFirstTask();
    pet.offers.open(); // a poke is the same as done
    expect(words()).toBe('all done! ✓');
    expect(loadPersonalTasks(store).filter((t) => !t.done)).toEqual([]);
    expect(pet.jar).toEqual(['task/personal', 'task/personal']);
    expect(pet.planOffers.offerFirstTask()).toBe(false);
  });

  it('a shared task done is sent back with the author and acknowledged', () => {
    const { store, pet, press } = setup({ role: 'b', shared: [task('s1', 'book flights', { assignee: 'b' }), task('s2', 'theirs', { assignee: 'a' })] });
    pet.planOffers.offerFirstTask();
    press('✓ done');
    expect(loadTasks(store)[0]).toMatchObject({ done: true, author: 'b' });
    expect(pet.sent).toEqual([
      expect.objectContaining({ k: 'task', id: 's1', done: true, author: 'b' }),
      { k: 'ack', ref: 's1', what: 'done', about: 'task' },
    ]);
    expect(pet.view.content?.words).toBe('all done! ✓');
    expect(pet.jar).toEqual(['task/together']);
  });

  it('a task the editor deleted a moment before is not touched and the offer clears', () => {
    const { store, pet, press } = setup({ personal: [task('p1', 'water plants')] });
    pet.planOffers.offerFirstTask();
    saveJson(STORAGE_KEYS.personalTasks, [], store);
    press('✓ done');
    expect(pet.b.state.offer).toBeNull();
    expect(pet.jar).toEqual([]);
    expect(loadPersonalTasks(store)).toEqual([]);
  });

  it('"later" only puts the task away; the offer goes by itself after 60 s', () => {
    const { pet, press } = setup({ personal: [task('p1', 'water plants')] });
    pet.planOffers.offerFirstTask();
    press('later');
    expect(pet.b.state.offer).toBeNull();
    pet.planOffers.offerFirstTask();
    pet.run(61, 0.2);
    expect(pet.b.state.offer).toBeNull();
    expect(pet.jar).toEqual([]);
  });
});

describe('quick capture', () => {
  it('saves "Take a break in 15m" due 15 minutes later and tells its time', () => {
    const { clock, store, pet } = setup();
    const out = pet.plan.addReminder('Take a break in 15m', 30);
    expect(out).toEqual({ message: expect.stringMatching(/^Today · /) });
    expect(loadReminders(store)).toMatchObject([{ text: 'Take a break', at: clock.now() + 15 * MIN, reask: 10, tries: 1 }]);
    clock.advance(14 * MIN);
    expect(pet.planOffers.sources.dueReminder()).toBeNull();
    clock.advance(MIN);
    expect(pet.planOffers.sources.dueReminder()).not.toBeNull();
  });

  it.each([
    ['', 'Write a few words first.'],
    ['x'.repeat(101), 'Keep the task to 100 characters.'],
  ])('a task %j is refused', (text, error) => {
    expect(setup().pet.plan.addTask(text)).toEqual({ error });
  });

  it('a save that does not hold is reported for tasks and reminders', () => {
    const { store, pet } = setup();
    store.frozen = true;
    expect(pet.plan.addTask('water plants')).toEqual({ error: SAVE_FAILED });
    expect(pet.plan.addReminder('stretch in 5m', 30)).toEqual({ error: SAVE_FAILED });
    store.frozen = false;
    expect(pet.plan.addTask('water plants')).toEqual({ message: 'Added to My tasks' });
  });

  it('a full list and a bad time are refused', () => {
    const { pet } = setup({ reminders: Array.from({ length: 60 }, () => ({ at: Date.now() + 1e9 })) });
    expect(pet.plan.addReminder('stretch in 0 minutes', 30)).toMatchObject({ timeError: true });
    expect(pet.plan.addReminder('stretch', 30)).toEqual({ error: 'Your list is full. Remove a reminder in Plan.' });
  });
});

