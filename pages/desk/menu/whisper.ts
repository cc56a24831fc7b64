// DOM-free. The whisper: a secret word typed into the bubble; the right one
// puts on the dragon costume. Only the word's digest is kept in the page.
import type { Behaviour } from '../behaviour/behaviour';
import { setMood } from '../pet/state';
import type { ReplyForm, Speech } from '../speech/speech';

/**
 * The page's whisper setting: the lowercase hexadecimal SHA-256 of the
 * normalised secret word ("rawr").
 */
export const WHISPER_DIGEST = '70158f9055af67cb94c0175b73624a1b198135aeab541cc06c05da81452009a8';

export const WHISPER_ASK = 'Whisper to your pet';
export const WHISPER_WRONG = 'Your pet tilts its head.';
export const WHISPER_FAILED = 'I missed that whisper. Try again in a moment.';
export const WHISPER_FORM: ReplyForm = { secret: true, maxLength: 80, label: 'Secret word', button: 'Whisper' };

/** The word as it is compared: Unicode NFKC, trimmed, lower case. */
export function normaliseWord(text: string): string {
  return text.normalize('NFKC').trim().toLowerCase();
}

/** SHA-256 of the UTF-8 text as lowercase hexadecimal. */
export async function sha256Hex(text: string): Promise<string> {
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return Array.from(bytes, (x) => x.toString(16).padStart(2, '0')).join('');
}

export interface WhisperDeps {
  speech: Speech;
  putAwayOffer(): void;
  /** The dragon costume; the match's reward. */
  dragon(): void;
  /** The configured digest (WHISPER_DIGEST in the page). */
  digest: string;
  /** The digest of a word; replaceable so a failing one can be tried. */
  hash?: (word: string) => Promise<string>;
  wake(): void;
}

/** Opens the whisper form in the bubble; false in a call or while away. */
export function openWhisper(b: Behaviour, d: WhisperDeps): boolean {
  const S = b.state;
  if (S.call || S.away !== null) return false;
  d.putAwayOffer();
  if (!d.speech.say(WHISPER_ASK, 1e9, { force: true, asking: true })) return false;
  const hash = d.hash ?? sha256Hex;
  let pending = false;
  d.speech.openForm(WHISPER_FORM, (typed) => {
    const word = normaliseWord(typed);
    if (word === '' || pending) {
      d.speech.formBusy(false);
      return;
    }
    pending = true;
    d.speech.formBusy(true);
    void hash(word)
      .then(
        (digest) => {
          if (digest !== d.digest) {
            d.speech.retell(WHISPER_WRONG);
            if (S.offer === null && S.act === 'idle') {
              setMood(S, 'curious', 2);
              b.quirk('tilt');
            }
            return;
          }
          d.speech.hush();
          d.dragon();
        },
        () => {
          d.speech.say(WHISPER_FAILED, 3, { force: true, replaceInput: true });
        },
      )
      .finally(() => {
        pending = false;
        d.speech.formBusy(false);
        d.wake();
      });
  });
  d.wake();
  return true;
}
