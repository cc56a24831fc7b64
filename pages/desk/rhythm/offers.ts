// DOM-free. The daily clock's offers: the check-in (five faces, each answered in the
// pet's own way) and the gift letters, whose ending sets the next one's time.
import { giftLetterText, todayKey, type PetStateRecord } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import type { Offer } from '../interaction/offers';
import { setMood } from '../pet/state';
import type { RhythmDeps } from './dailyClock';

const MIN_MS = 60_000;
/** Flower worn after a gift letter is opened (s). */
const LETTER_FLOWER_S = 900;

type Mood = 'happy' | 'loved' | 'tired' | 'stressed' | 'sad';
const CHECKIN_FACES: ReadonlyArray<readonly [string, Mood]> = [
  ['😄', 'happy'],
  ['🥰', 'loved'],
  ['😴', 'tired'],
  ['😣', 'stressed'],
  ['😢', 'sad'],
];

export function installRhythmOffers(b: Behaviour, d: RhythmDeps, st: PetStateRecord, interval: () => number): void {
  const { state: S, ctx } = b;
  const now = () => b.clock.now();
  const today = () => todayKey(now());

  // The check-in offer: five faces, each answered in the pet's own way.
  const checkedIn = () => {
    st.checkin = today();
    d.saveState();
  };
  const answer = (o: Offer, mood: Mood) => {
    if (S.offer !== o) return;
    checkedIn();
    d.offers.clear();
    if (mood === 'sad' || mood === 'stressed') {
      setMood(S, 'love', 4);
      ctx.quirk('selfhug');
      d.speech.say('I’m right here ♥', 3, { force: true });
    } else if (mood === 'tired') {
      setMood(S, 'sleepy', 2);
      ctx.quirk('yawn');
    } else {
      setMood(S, 'joy', 2.5);
      ctx.quirk('cheer');
    }
  };
  const kinds = d.offers.kinds;
  kinds['checkin'] = {
    show(o) {
      const buttons = CHECKIN_FACES.map(([face, mood]) => [face, () => answer(o, mood)] as const);
      d.speech.say('how are you today?', 90, { force: true, asking: true, buttons });
    },
    open: () => false,
    brushed: () => checkedIn(),
    timeout: {
      after: 90,
      run() {
        checkedIn();
        d.offers.clear();
      },
    },
  };

  // Gift letters: the note offer shows them; how it ends sets the next one's time.
  const note = kinds['note'] ?? {};
  const isLetter = (o: Offer) => o['letter'] === true;
  kinds['note'] = {
    ...note,
    open(o) {
      if (!isLetter(o)) return note.open?.(o);
      const text = typeof o['text'] === 'string' ? o['text'] : '';
      st.noteAt = now();
      d.saveState();
      d.offers.clear();
      S.flowerT = Math.max(S.flowerT, LETTER_FLOWER_S);
      // Filled here with the letter's own names; literal, so the partner's name never stands in for the signer.
      const words = text ? giftLetterText(text, d.cfg()) : '';
      if (words) d.speech.say(words, Math.max(6, 1.4 + 0.075 * words.length), { force: true, kind: 'note', literal: true, head: 'Gift letter' });
      return true;
    },
    putAway(o) {
      note.putAway?.(o);
      if (!isLetter(o)) return;
      st.noteAt = now() - interval() + 10 * MIN_MS;
      d.saveState();
    },
    brushed(o) {
      note.brushed?.(o);
      if (!isLetter(o)) return;
      st.noteAt = now() - interval() + 30 * MIN_MS;
      d.saveState();
    },
  };
}
