// DOM-free. How the pet holds up a note from the partner: a sealed whisper
// (a tone) shows only its envelope and the mood of its tone; any other
// message shows "A message for you" with how long ago it came.
import type { PartnerNote } from '../../link';

/** A sealed whisper's tone: the mood and quirk the pet shows while holding it up. */
export const WHISPER_TONES: Readonly<Record<string, { mood: string; quirk: string }>> = Object.freeze({
  soft: { mood: 'content', quirk: 'nuzzle' },
  playful: { mood: 'curious', quirk: 'peek' },
  tender: { mood: 'shy', quirk: 'shy' },
});

/** The offer's data for a received note. */
export interface NoteOffer {
  text: string;
  live: true;
  at: number;
  tone?: string;
  id?: string;
  trace?: string;
  keepsake?: { day: string; mark: string };
}

export function noteOffer(n: PartnerNote): NoteOffer {
  return {
    text: n.t,
    live: true,
    at: n.at,
    ...(n.tone !== undefined ? { tone: n.tone } : {}),
    ...(n.id !== undefined ? { id: n.id } : {}),
    ...(n.trace !== undefined ? { trace: n.trace } : {}),
    ...(n.keepsake !== undefined ? { keepsake: n.keepsake } : {}),
  };
}

/** The note an offer holds, as the partner side names it (to mark read or put aside). */
export function offerNote(o: Record<string, unknown>): PartnerNote {
  const s = (k: string): string | undefined => (typeof o[k] === 'string' ? (o[k] as string) : undefined);
  const keepsake = o['keepsake'] as PartnerNote['keepsake'] | undefined;
  const id = s('id');
  const tone = s('tone');
  const trace = s('trace');
  return {
    t: s('text') ?? '',
    at: typeof o['at'] === 'number' ? o['at'] : 0,
    ...(id !== undefined ? { id } : {}),
    ...(tone !== undefined ? { tone } : {}),
    ...(trace !== undefined ? { trace } : {}),
    ...(keepsake ? { keepsake } : {}),
  };
}

/** A sealed whisper: an offered note with a whisper tone. */
export function isSealedWhisper(o: { kind: string; [k: string]: unknown } | null): boolean {
  return o !== null && o.kind === 'note' && o['live'] === true && typeof o['tone'] === 'string' && Object.hasOwn(WHISPER_TONES, o['tone']);
}

/** How long ago a note came: "just now", "N min ago", "N h ago" or "a while ago". */
export function noteAge(now: number, at: number): string {
  const m = Math.round((now - at) / 60_000);
  if (m < 1) return 'just now';
  if (m < 60) return `${m} min ago`;
  if (m < 1440) return `${Math.round(m / 60)} h ago`;
  return 'a while ago';
}

/** The heading over a message: who it is from and when. */
export const noteHead = (now: number, at: number): string => 'from {giver} · ' + noteAge(now, at);

/** What a sealed whisper's envelope says, and its button. */
export function whisperEnvelope(o: Record<string, unknown>): { text: string; button: string } {
  if (o['keepsake']) return { text: 'A memory for our jar', button: 'Open memory' };
  if (typeof o['trace'] === 'string' && o['trace'] !== '') return { text: 'A little sky note', button: 'Open sky note' };
  return { text: 'A sealed whisper', button: 'Open whisper' };
}

/** Seconds an opened message stays. */
export const openedSeconds = (text: string): number => Math.max(14, 4 + 0.15 * text.length);
