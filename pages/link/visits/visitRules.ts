// Visits between the two desks as pure steps over this side's visit state:
// asking, an incoming request (of two crossing requests the smaller ref
// wins), accepting, the guest's arrival, the trip and its end. The steps
// say what to send and what happened; sending, scenes and counting belong
// to the caller. DOM-free.
import { newId } from '../../shared';
import { SOUVENIRS, type Message } from '../kinds';

export const REQUEST_VALID_MS = 60_000;
export const VISIT_MS = 3 * 60_000;

export interface VisitState {
  /** This side's request waiting for an answer. */
  asked: { ref: string; until: number } | null;
  /** The partner's request waiting for the owner. */
  invitation: { ref: string; until: number; look: unknown; shown: boolean } | null;
  /** The partner's pet visits this desk. */
  hosting: { ref: string; until: number } | null;
  /** This pet is away on the partner's desk, bringing `souvenir` home. */
  away: { ref: string; until: number; souvenir: string } | null;
}

export const NO_VISIT: VisitState = Object.freeze({ asked: null, invitation: null, hosting: null, away: null });

export type VisitStep = { state: VisitState; send?: Message; event?: 'requested' | 'invited' | 'hosting' | 'leaving' | 'home' | 'guestLeft' | 'noPartner' };

const live = <T extends { until: number }>(v: T | null, now: number): T | null => (v && v.until > now ? v : null);

/** The owner asks for a visit; with the partner offline nothing is sent. */
export function askVisit(s: VisitState, now: number, peer: boolean, look: unknown, ref: string = newId()): VisitStep | null {
  if (s.away || s.hosting || live(s.invitation, now) || live(s.asked, now)) return null;
  if (!peer) return { state: s, event: 'noPartner' };
  return {
    state: { ...s, asked: { ref, until: now + REQUEST_VALID_MS } },
    send: { k: 'visitInvite', phase: 'request', ref, look },
    event: 'requested',
  };
}

/** A request from the partner, sent at `sent`. */
export function requestArrived(s: VisitState, m: Message, now: number, paired: boolean): VisitStep {
  if (!paired || s.hosting || s.away || live(s.invitation, now)) return { state: s };
  const sent = typeof m.sent === 'number' ? m.sent : now;
  const until = Math.min(now, sent) + REQUEST_VALID_MS;
  if (until <= now || typeof m.ref !== 'string') return { state: s };
  const own = live(s.asked, now);
  if (own && own.ref < m.ref) return { state: s };
  return { state: { ...s, asked: null, invitation: { ref: m.ref, until, look: m.look, shown: false } }, event: 'invited' };
}

/** The owner accepts the waiting invitation; the guest arrives. */
export function acceptVisit(s: VisitState, now: number, peer: boolean, souvenir: string = SOUVENIRS[Math.floor(Math.random() * SOUVENIRS.length)]!): VisitStep | null {
  const inv = live(s.invitation, now);
  if (!inv || !peer || s.hosting || s.away) return null;
  return {
    state: { ...s, invitation: null, hosting: { ref: inv.ref, until: now + VISIT_MS } },
    send: { k: 'visitInvite', phase: 'accept', ref: inv.ref, souvenir },
    event: 'hosting',
  };
}

/** The partner accepted this side's request: the pet leaves to visit. */
export function acceptArrived(s: VisitState, m: Message, now: number): VisitStep {
  const own = live(s.asked, now);
  if (!own || own.ref !== m.ref || typeof m.souvenir !== 'string') return { state: s };
  return { state: { ...s, asked: null, away: { ref: own.ref, until: now + VISIT_MS, souvenir: m.souvenir } }, event: 'leaving' };
}

/** The owner calls the pet home early: no souvenir. */
export function callHome(s: VisitState): VisitStep | null {
  if (!s.away) return null;
  return { state: { ...s, away: null }, send: { k: 'visitInvite', phase: 'end', ref: s.away.ref }, event: 'home' };
}

export function endArrived(s: VisitState, m: Message): VisitStep {
  if (!s.hosting || s.hosting.ref !== m.ref) return { state: s };
  return { state: { ...s, hosting: null }, event: 'guestLeft' };
}

/** Time passing: expired invitations and requests go, visits end. */
export function visitTick(s: VisitState, now: number, paired: boolean): VisitStep {
  let next = s;
  let event: VisitStep['event'];
  if (s.invitation && s.invitation.until <= now) next = { ...next, invitation: null };
  if (s.asked && s.asked.until <= now) next = { ...next, asked: null };
  if (s.hosting && s.hosting.until <= now) next = { ...next, hosting: null };
  if (s.away && (s.away.until <= now || !paired)) {
    next = { ...next, away: null };
    event = 'home';
  }
  return event ? { state: next, event } : { state: next };
}
