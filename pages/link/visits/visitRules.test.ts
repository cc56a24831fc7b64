import { describe, expect, it } from 'vitest';
import { cleanMessage, type Message } from '../kinds';
import { NO_VISIT, acceptArrived, acceptVisit, askVisit, callHome, endArrived, requestArrived, visitTick, type VisitState } from './visitRules';

const NOW = 1_800_000_000_000;
const LOOK = { name: 'Pip' };

/** A live message as the partner receives it: cleaned, with its send time. */
const over = (m: Message | undefined, sent = NOW): Message => ({ ...cleanMessage(m, sent)!, sent });

describe('visits', () => {
  it('two crossing requests resolve to one visit: the smaller ref keeps its request', () => {
    const a = askVisit(NO_VISIT, NOW, true, LOOK, '1111111111111111')!;
    const b = askVisit(NO_VISIT, NOW, true, LOOK, '2222222222222222')!;
    // Each request reaches the other side.
    const aGets = requestArrived(a.state, over(b.send), NOW + 50, true);
    const bGets = requestArrived(b.state, over(a.send), NOW + 50, true);
    expect(aGets.state).toEqual(a.state);
    expect(bGets.event).toBe('invited');
    expect(bGets.state.asked).toBeNull();
    // Only B can accept; A's pet leaves, B hosts.
    expect(acceptVisit(aGets.state, NOW + 100, true)).toBeNull();
    const accepted = acceptVisit(bGets.state, NOW + 100, true, '🍀')!;
    expect(accepted.event).toBe('hosting');
    const left = acceptArrived(aGets.state, over(accepted.send), NOW + 150);
    expect(left.event).toBe('leaving');
    expect(left.state.away).toEqual({ ref: '1111111111111111', until: NOW + 150 + 180_000, souvenir: '🍀' });
    expect(accepted.state.hosting?.ref).toBe('1111111111111111');
  });

  it('asks nothing while a request is waiting, and says so without the partner online', () => {
    const a = askVisit(NO_VISIT, NOW, true, LOOK)!;
    expect(askVisit(a.state, NOW + 59_000, true, LOOK)).toBeNull();
    expect(askVisit(a.state, NOW + 60_000, true, LOOK)).not.toBeNull();
    expect(askVisit(NO_VISIT, NOW, false, LOOK)).toEqual({ state: NO_VISIT, event: 'noPartner' });
  });

  it('ignores an expired request, and holds an invitation 60 s from the earlier of now and its send time', () => {
    const req = over({ k: 'visitInvite', phase: 'request', ref: '3333333333333333', look: LOOK }, NOW - 61_000);
    expect(requestArrived(NO_VISIT, req, NOW, true).state).toBe(NO_VISIT);
    const fresh = requestArrived(NO_VISIT, { ...req, sent: NOW + 5000 }, NOW, true);
    expect(fresh.state.invitation?.until).toBe(NOW + 60_000);
    expect(visitTick(fresh.state, NOW + 60_000, true).state.invitation).toBeNull();
  });

  it('a visit ends by calling home, by the guest leaving, by time or when the pair is gone', () => {
    const away: VisitState = { ...NO_VISIT, away: { ref: '4444444444444444', until: NOW + 1000, souvenir: '🐚' } };
    expect(callHome(away)).toEqual({ state: NO_VISIT, send: { k: 'visitInvite', phase: 'end', ref: '4444444444444444' }, event: 'home' });
    expect(visitTick(away, NOW, false).event).toBe('home');
    expect(visitTick(away, NOW + 1000, true).event).toBe('home');
    const hosting: VisitState = { ...NO_VISIT, hosting: { ref: '4444444444444444', until: NOW + 1000 } };
    expect(endArrived(hosting, { k: 'visitInvite', phase: 'end', ref: '5555555555555555' }).state).toBe(hosting);
    expect(endArrived(hosting, { k: 'visitInvite', phase: 'end', ref: '4444444444444444' }).event).toBe('guestLeft');
  });
});
