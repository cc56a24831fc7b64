// Petting: rubbing the cursor over the pet makes it lean in, and a stroke
// counts a pat, makes up after a sulk or an apology, or pleases it.
import { clamp, damp, type ReactionCard } from '../../shared';
import { gate, setMood } from '../pet/state';
import { isPartnerOffer } from '../speech/speech';
import { pickOf, type TouchScope } from './scope';

export function pettingStage(sc: TouchScope): (dt: number, time: number) => void {
  const { b, deps } = sc;
  const { state: S, placement: P, ctx, ui } = b;
  const now = sc.now;
  return (dt: number, time: number): void => {
    const o = S.offer;
    const eligible =
      !P.held &&
      !P.falling &&
      !ui.menuOpen &&
      S.away === null &&
      (!S.call || isPartnerOffer(o)) &&
      S.inviting === null &&
      !ui.small &&
      !S.tucked &&
      (o === null || o.kind === 'sorry' || o.kind === 'reconcile');
    S.rub = eligible ? Math.max(0, S.rub - 120 * dt) : 0;
    const v = 404 - 207 * b.cfg().personality.cuddly;
    const leanTo = eligible && P.over && S.act === 'idle' && o === null && !sc.sulking() ? clamp(S.rub / v, 0, 1) : 0;
    S.lean = damp(S.lean, leanTo, 8, dt);
    if (!(S.rub > v) || S.act === 'held' || S.act === 'fall' || !gate(S, 'stroke', 0.85, time)) return;
    S.rub = 0.32 * v;
    S.directT = 2;
    S.touchAt = now();
    ctx.sfx('pet');
    // The memory's save writes the whole state record, so pats counted
    // between these saves go out with it (and on page hide).
    deps.st.pats = (deps.st.pats || 0) + 1;
    if (deps.st.pats % 5 === 0) deps.saveState();
    b.mem.bump('pats');
    b.mem.pat(P.where().x);
    deps.jar?.('pat');
    if (o !== null && (o.kind === 'sorry' || o.kind === 'reconcile')) {
      deps.forgive?.();
      return;
    }
    if (S.sulk > 0) {
      S.sulk -= 1;
      S.ignored = 0;
      S.want.turn *= 0.85;
      ctx.emit(S.sulk % 2 === 0 ? 'spark' : 'heart');
      if (S.sulk > 0 && S.sulk % 3 === 0) ctx.say(pickOf(b, ['…', 'hmph… more.', 'still a bit upset.']), 1.5);
      return;
    }
    S.crossUntil = 0;
    if (S.act === 'sleep') b.setAct('idle');
    else if (b.life.scene !== 'jar' && b.life.busy) b.life.stop();
    const card: ReactionCard | null = ctx.fire('pet');
    if (!card) {
      const d = b.quirk('nuzzle');
      setMood(S, 'content', d || 2);
      ctx.emit('heart');
    }
    S.moodT = Math.max(S.moodT, 2);
    b.life.touched(0.12);
  };
}
