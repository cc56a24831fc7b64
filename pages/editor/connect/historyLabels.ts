// DOM-free. The line a shared-history entry shows for its message.
import { GIFT_EMOJI, PARTNER_GESTURES, PARTNER_MOODS } from '../../shared';

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

export function historyLabel(m: Readonly<Record<string, unknown>>): string {
  switch (m.k) {
    case 'note':
      return m.tone === undefined ? text(m.t) : 'Sealed note';
    case 'nudge':
      return PARTNER_GESTURES.find((g) => g.key === m.n)?.label ?? 'Shared a moment';
    case 'gift':
      return `Sent ${GIFT_EMOJI[text(m.g)] ?? ''} ${text(m.g)}`;
    case 'mood':
      if (m.m === 'clear') return 'Cleared mood';
      return `Felt ${PARTNER_MOODS.find((x) => x.key === m.m)?.label ?? text(m.m)}`;
    case 'night':
      return 'Said good night';
    case 'visit':
      if (m.on === true) return 'Sent a visit';
      return text(m.s) ? `Finished a visit · ${text(m.s)}` : 'Ended a visit';
    case 'rem':
      return `${m.del === true ? 'Removed reminder · ' : 'Reminder · '}${text(m.t)}`;
    case 'task':
      return `${m.del === true ? 'Removed' : m.done === true ? 'Finished' : 'List item'} · ${text(m.t)}`;
    case 'ack':
      return ['Marked', text(m.about), text(m.what)].filter((w) => w).join(' ');
    default:
      return 'Shared a moment';
  }
}
