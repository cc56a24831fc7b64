// The partner status line at the top of Together: the partner's mood face
// and name, whether the link is up, and the ways to Our jar and to pausing
// delivery.
import { el, icon, removeKey, saveJson, STORAGE_KEYS } from '../../shared';
import { linkStatusText, type PartnerMoodNow } from '../../link';
import { button } from '../controls';
import type { Editor } from '../editor';
import { MOOD_FACES, moodLabel } from './choices';

/** A mood counts for four hours after it was sent. */
const MOOD_COUNTS_MS = 4 * 3_600_000;

/** The partner's mood while it still counts and is one the pets know. */
export function currentMood(mood: PartnerMoodNow | null | undefined, now: number): PartnerMoodNow | null {
  if (!mood || now - mood.at >= MOOD_COUNTS_MS || moodLabel(mood.m) === null) return null;
  return mood;
}

/** How the partner is named: the configured name, or "Your partner". */
export function partnerName(giver: string): string {
  const g = giver.trim();
  return g === '' || g === 'partner' ? 'Your partner' : g;
}

export function setPaused(ed: Editor, paused: boolean): void {
  if (paused) saveJson(STORAGE_KEYS.pairPaused, true, ed.store);
  else removeKey(STORAGE_KEYS.pairPaused, ed.store);
}

export function partnerStatus(ed: Editor): HTMLElement {
  const link = ed.partner;
  const paused = link.paused();
  const mood = paused ? null : currentMood(link.partner()?.mood, ed.clock.now());
  const face = mood ? ed.preview.faceStamp(MOOD_FACES[mood.m]!) : icon('together');
  const name = partnerName(ed.cfg.giver) + (mood ? ` · ${moodLabel(mood.m)!}` : '');
  const dot = el('span', { class: 'dot' });
  const text = el('span', { class: 'link-text' });
  const box = el(
    'section',
    { class: mood?.m === 'angry' ? 'partner-status feeling-angry' : 'partner-status' },
    el('div', { class: 'partner-face' }, face),
    el('div', { class: 'partner-who' }, el('strong', { class: 'partner-name', text: name }), el('span', { class: 'link-line' }, dot, text)),
    el(
      'div',
      { class: 'bar' },
      button('Our jar', () => ed.openDeepLink('our-jar'), { icon: 'memories' }),
      button(paused ? 'Resume delivery' : 'Pause delivery', () => {
        setPaused(ed, !paused);
        ed.redraw(true);
      }),
    ),
  );
  updateLinkLine(box, ed);
  return box;
}

/** Puts the link's current state on the dot and its text, in place. */
export function updateLinkLine(box: HTMLElement, ed: Editor): void {
  const link = ed.partner;
  const paused = link.paused();
  const status = link.status();
  box.querySelector('.dot')?.classList.toggle('on', !paused && status.state === 'on' && status.peer);
  const text = box.querySelector('.link-text');
  if (text) text.textContent = linkStatusText(status, paused);
}
