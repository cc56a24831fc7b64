// The editor's requests to the pet ("nibbo.ask"): a scene, a gesture, gift
// or mood for the partner, a visit, calling the visitor home, good night;
// the answer goes back into the shared storage.
import { ACTIVITIES, isPartnerGesture, isPartnerGift, isPartnerMood, saveJson, STORAGE_KEYS } from '../../shared';
import type { MenuInstallDeps } from './installMenu';
import type { SendKind } from './model';
import { handleAsk } from './remoteAsk';

export function askHandler(
  d: MenuInstallDeps,
  summon: (seconds: number) => void,
  send: (kind: SendKind, key: string) => boolean,
): (raw: string | null) => void {
  const { b, interaction: I } = d;
  const { state: S, partner } = b;
  return (raw: string | null) =>
    handleAsk(raw, b.clock.now(), {
      away: () => S.away !== null,
      paired: () => b.ctx.paired(),
      wake: () => {
        if (S.act === 'sleep') b.setAct('idle');
        d.wake();
      },
      scene(name) {
        if (!(ACTIVITIES as readonly string[]).includes(name)) return false;
        summon(30);
        I.offers.putAway();
        return b.life.start(name);
      },
      knownGesture: isPartnerGesture,
      knownGift: isPartnerGift,
      knownMood: isPartnerMood,
      send,
      requestVisit: () => partner.visit(),
      callHome: () => partner.callHome(),
      night: () => d.goodNight(),
    }, (answer) => saveJson(STORAGE_KEYS.askStatus, answer, d.store));
}
