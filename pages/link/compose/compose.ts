// The messages the pet window sends, built as the partner expects them, and
// what sending them changes in the partner record. DOM-free.
import { isPartnerGesture, isPartnerGift, isPartnerMood, newId } from '../../shared';
import { NOTE_LONGEST, type Message } from '../kinds';
import { moodCounts, type PartnerRecord } from '../filing';

/** A gesture; "love you" and "sorry" name this side's anger while it still counts. */
export function gestureMessage(key: string, p: PartnerRecord, now: number): Message | null {
  if (!isPartnerGesture(key)) return null;
  const angerOn = !p.ourMood || (p.ourMood.m === 'angry' && moodCounts(p.ourMood, now));
  const ref = (key === 'loveyou' || key === 'sorry') && angerOn ? p.ourAnger : null;
  return ref ? { k: 'nudge', n: key, ref } : { k: 'nudge', n: key };
}

export const giftMessage = (key: string): Message | null => (isPartnerGift(key) ? { k: 'gift', g: key } : null);

/** A mood (or "clear") and the record as it is once it was sent; an anger gets a new ref. */
export function moodMessage(key: string, p: PartnerRecord, now: number, ref: string = newId()): { message: Message; record: PartnerRecord } | null {
  if (key !== 'clear' && !isPartnerMood(key)) return null;
  const anger = key === 'angry' ? ref : null;
  return {
    message: anger ? { k: 'mood', m: key, ref: anger } : { k: 'mood', m: key },
    record: { ...p, ourMood: key === 'clear' ? null : { m: key, at: now }, ourAnger: anger },
  };
}

/** A note of the trimmed text's first 180 characters; null for an empty one. */
export function noteMessage(text: string, urgent = false): Message | null {
  const t = text.trim().slice(0, NOTE_LONGEST);
  return t ? { k: 'note', t, u: urgent } : null;
}

/**
 * Forgiving: the partner's current anger `ref` is cleared and acknowledged
 * as forgiven (the record changes); anything else forgives a "sorry".
 */
export function forgiveMessage(ref: unknown, p: PartnerRecord): { message: Message; record: PartnerRecord | null } {
  if (typeof ref === 'string' && p.mood?.m === 'angry' && p.mood.ref === ref) {
    return { message: { k: 'ack', ref, what: 'forgiven', about: 'gesture' }, record: { ...p, forgivenMood: ref, mood: null } };
  }
  return { message: { k: 'ack', ref: 'sorry', what: 'forgiven', about: 'rem' }, record: null };
}

/** The record with the partner's mood gone once it no longer counts; null when nothing changed. */
export function expireMood(p: PartnerRecord, now: number): { record: PartnerRecord; wasAngry: boolean } | null {
  if (!p.mood || moodCounts(p.mood, now)) return null;
  return { record: { ...p, mood: null }, wasAngry: p.mood.m === 'angry' };
}
