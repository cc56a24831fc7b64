// DOM-free. The "rem" and "task" offers: the asking bubbles with their
// buttons, what each button does with the stored lists, and the waiting
// items' view of due reminders. The lists themselves are deskPlan's.
import type { DeskTask, Reminder } from '../../shared';
import type { Behaviour } from '../behaviour/behaviour';
import type { Offer, Offers } from '../interaction/offers';
import { setMood } from '../pet/state';
import type { Speech } from '../speech/speech';
import type { WaitingSources } from '../interaction/waiting';
import { SAVE_FAILED, type DeskPlan, type PlanResult, type Snooze } from './deskPlan';

export interface PlanOfferDeps {
  plan: DeskPlan;
  offers: Offers;
  speech: Speech;
  /** The partner's name as the owner wrote it. */
  giver: () => string;
  /** Re-checks waiting items at once and wakes the frame loop. */
  recheck: () => void;
}

export interface PlanOffers {
  /** Offers the first open task (the daily clock's and the menu's way in); false when there is none. */
  offerFirstTask(): boolean;
  /** Fills the waiting items' reminder seam. */
  sources: Pick<WaitingSources, 'dueReminder' | 'offerStillValid'>;
}

const reminderOf = (o: Offer | null): Reminder | null => (o?.kind === 'rem' ? (o['r'] as Reminder) : null);
const taskOf = (o: Offer | null): DeskTask | null => (o?.kind === 'task' ? (o['task'] as DeskTask) : null);

export function installPlanOffers(b: Behaviour, d: PlanOfferDeps): PlanOffers {
  const { state: S } = b;
  const { plan, offers, speech } = d;
  const current = () => S.offer as Offer | null;
  const forced = (text: string, seconds: number) => speech.say(text, seconds, { force: true, literal: true });

  /** The button's offer must still be on and match what is stored; else it just clears. */
  const liveReminder = (o: Offer): Reminder | null => {
    const r = reminderOf(o);
    if (current() !== o || !r || !plan.reminderStillValid(r)) {
      if (current() === o) offers.clear();
      return null;
    }
    return r;
  };
  const liveTask = (o: Offer): DeskTask | null => {
    const t = taskOf(o);
    if (current() !== o || !t || !plan.taskStillValid(t)) {
      if (current() === o) offers.clear();
      return null;
    }
    return t;
  };
  const failed = (result: PlanResult): boolean => {
    if (result === 'unsaved') forced(SAVE_FAILED, 3);
    if (result !== 'ok') d.recheck();
    return result !== 'ok';
  };

  const reminderDone = (o: Offer) => {
    const r = liveReminder(o);
    if (!r) return;
    offers.clear();
    if (failed(plan.reminderDone(r))) return;
    forced('done! ✓', 2);
    setMood(S, 'happy', 2);
    b.quirk('nod');
    d.recheck();
  };
  const snooze = (o: Offer, how: Snooze) => {
    const r = liveReminder(o);
    if (!r) return;
    offers.clear();
    if (failed(plan.snooze(r, how))) return;
    setMood(S, 'happy', 1.5);
    b.quirk('nod');
    d.recheck();
  };
  const askAgain = (o: Offer) => {
    const r = reminderOf(o);
    if (r) plan.askAgain(r);
    d.recheck();
  };
  const taskDone = (o: Offer) => {
    const t = liveTask(o);
    if (!t) return;
    offers.clear();
    const { result, left } = plan.taskDone(t);
    if (failed(result)) return;
    forced(left > 0 ? `done! ✓ ${left} left` : 'all done! ✓', 2.5);
    setMood(S, 'joy', 2);
    b.quirk('cheer');
    d.recheck();
  };

  offers.kinds['rem'] = {
    show(o) {
      const r = reminderOf(o);
      if (!r) return;
      const from = r.from === 'partner' ? 'from ' + (d.giver().trim() || 'your partner') + ': ' : '';
      // Literal: a reminder's words are shown exactly as typed, "{owner}" included.
      speech.say('⏰ ' + from + r.text + '\n(tap me when done)', 1e9, {
        force: true,
        asking: true,
        literal: true,
        buttons: [
          ['✓ done', () => reminderDone(o), 'done'],
          ['10 min', () => snooze(o, '10')],
          ['1 h', () => snooze(o, '60')],
          ['tomorrow', () => snooze(o, 'tomorrow')],
        ],
      });
    },
    open: (o) => reminderDone(o),
    brushed: (o) => askAgain(o),
    timeout: {
      after: 180,
      run(o) {
        offers.clear();
        askAgain(o);
      },
    },
  };
  offers.kinds['task'] = {
    show(o) {
      const t = taskOf(o);
      if (!t) return;
      b.ctx.pet()?.show?.('letter', true);
      speech.say('📝 ' + t.t, 1e9, {
        force: true,
        asking: true,
        literal: true,
        buttons: [
          ['✓ done', () => taskDone(o), 'done'],
          ['later', () => (current() === o ? offers.clear() : undefined)],
        ],
      });
    },
    open: (o) => taskDone(o),
    timeout: { after: 60, run: () => offers.clear() },
  };

  return {
    offerFirstTask() {
      const first = plan.openTasks()[0];
      if (!first) return false;
      offers.offer('task', { task: first });
      return true;
    },
    sources: {
      dueReminder() {
        // A partner's reminder waits out do-not-disturb and paused delivery; the owner's own any mode.
        const r = plan.dueReminder((x) => (x.from === 'partner' ? !S.dnd && !b.partner.paused() : b.ctx.mode() === ''));
        if (!r) return null;
        // The partner's reminder carries the partner mark, so that its bubble shows through a call as partner bubbles do.
        const partner = r.from === 'partner';
        return { partner, offer: () => offers.offer('rem', partner ? { r, partner: true } : { r }) };
      },
      offerStillValid() {
        const o = current();
        const r = reminderOf(o);
        if (r) return plan.reminderStillValid(r);
        const t = taskOf(o);
        return t ? plan.taskStillValid(t) : true;
      },
    },
  };
}
