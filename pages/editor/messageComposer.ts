// The message composer of Together → Messages: a short note, or a sealed
// whisper in one of three tones, queued for the partner through the partner side.
import { el } from '../shared';
import { select, statusLine, uid } from './controls';
import type { Editor } from './editor';
import type { NoteMessage, PartnerPort, NoteTone } from '../link';

export const NOTE_MAX = 180;
export const WHISPER_TONES: readonly { value: NoteTone; label: string; mood: string; quirk: string }[] = [
  { value: 'soft', label: 'Soft', mood: 'content', quirk: 'nuzzle' },
  { value: 'playful', label: 'Playful', mood: 'curious', quirk: 'peek' },
  { value: 'tender', label: 'Tender', mood: 'shy', quirk: 'shy' },
];

export const PAIR_CHANGED = 'The connection changed. Reopen Together before sending.';
export const NOTE_NOT_QUEUED = 'The message could not be queued. Open Connect and check your sign-in.';

/** The note as queued: a whisper never carries the priority flag. */
export function noteMessage(text: string, priority: boolean, tone: NoteTone | ''): NoteMessage {
  const m: NoteMessage = { k: 'note', t: text };
  if (priority && !tone) m.u = true;
  if (tone) m.tone = tone;
  return m;
}

export type SendResult = { ok: true; message: string } | { ok: false; message: string } | { ok: false; refocus: true };

/** Sends a note: nothing for empty text, refused when the pair changed since the page was drawn. */
export function sendNote(partner: Pick<PartnerPort, 'send' | 'paused'>, pairNow: string | null, pairDrawn: string | null, text: string, priority: boolean, tone: NoteTone | ''): SendResult {
  const t = text.trim();
  if (!t) return { ok: false, refocus: true };
  if (pairNow !== pairDrawn) return { ok: false, message: PAIR_CHANGED };
  if (!partner.send(noteMessage(t, priority, tone))) return { ok: false, message: NOTE_NOT_QUEUED };
  if (partner.paused()) return { ok: true, message: 'Queued on this device until you resume delivery.' };
  return { ok: true, message: tone ? 'Whisper queued.' : 'Message queued. It will arrive when your partner’s pet connects.' };
}

export interface ComposerOptions {
  partner: Pick<PartnerPort, 'send' | 'paused'>;
  /** The active pair's id now, and when the page was drawn. */
  pairNow(): string | null;
  pairDrawn: string | null;
  /** A queued note, for the history list ("Queued"). */
  queued?(message: NoteMessage): void;
  /** Where the unsent text is kept across redraws of the page. */
  draft?: { text: string };
}

export function messageComposer(ed: Editor, o: ComposerOptions): HTMLElement {
  const id = uid('note');
  const area = el('textarea', { id, rows: 2, maxLength: NOTE_MAX, placeholder: 'Write a message…' });
  if (o.draft) area.value = o.draft.text;
  const counter = el('span', { class: 'counter', text: `${area.value.length} / ${NOTE_MAX}` });
  const prioId = uid('prio');
  const prio = el('input', { type: 'checkbox', id: prioId });
  const prioLabel = el('label', { class: 'check', htmlFor: prioId, title: 'Show before other waiting messages' }, prio, el('span', { text: 'Priority' }));
  let tone: NoteTone | '' = '';
  const preview = el('button', { type: 'button', text: 'Preview delivery', hidden: true });
  const style = select('Delivery style', [{ value: '', label: 'Message' }, ...WHISPER_TONES.map((t) => ({ value: t.value, label: `${t.label} whisper` }))], '', (v) => {
    tone = v as NoteTone | '';
    prio.disabled = tone !== '';
    preview.hidden = tone === '';
  }, { cls: 'field compact' });
  const line = statusLine();
  preview.addEventListener('click', () => {
    const t = WHISPER_TONES.find((x) => x.value === tone);
    if (t) ed.preview.tryOut({ do: t.quirk, mood: t.mood, gift: '💌' });
  });
  area.addEventListener('input', () => {
    counter.textContent = `${area.value.length} / ${NOTE_MAX}`;
    if (o.draft) o.draft.text = area.value;
  });
  const send = () => {
    const r = sendNote(o.partner, o.pairNow(), o.pairDrawn, area.value, prio.checked, tone);
    if ('refocus' in r) {
      area.focus();
      return;
    }
    line.textContent = r.message;
    line.classList.toggle('problem', !r.ok);
    if (!r.ok) return;
    const queued = noteMessage(area.value.trim(), prio.checked, tone);
    area.value = '';
    if (o.draft) o.draft.text = '';
    counter.textContent = `0 / ${NOTE_MAX}`;
    prio.checked = false;
    o.queued?.(queued);
  };
  area.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      send();
    }
  });
  const sendBtn = el('button', { type: 'button', class: 'primary', text: 'Send' });
  sendBtn.addEventListener('click', send);
  return el(
    'section',
    { class: 'group composer' },
    el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: 'Message your partner' }), area),
    el('div', { class: 'bar' }, counter, prioLabel, style, preview, sendBtn),
    line,
  );
}
