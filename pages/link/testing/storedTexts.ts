// The texts people type into partner messages, one message of each durable
// kind carrying them, and a search of a relay's stored files for any of the
// texts in any form they could be stored in.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

export const TEXTS = {
  note: 'Meet me by the old oak at seven',
  whisper: 'A sealed whisper only you may read',
  mood: 'long day at the office',
  rem: 'Take the blue pills after lunch',
  task: 'Buy oat milk and lemons',
};

/** One message of each durable kind (two notes: plain and a tender keepsake), as the sender builds them at `now`. */
export function everyKind(now: number): Record<string, unknown>[] {
  return [
    { k: 'nudge', n: 'hug' },
    { k: 'gift', g: 'flower' },
    { k: 'mood', m: 'tired', t: TEXTS.mood },
    { k: 'note', t: TEXTS.note, u: true },
    { k: 'note', t: TEXTS.whisper, tone: 'tender', keepsake: { day: '2026-05-31', mark: 'heart' } },
    { k: 'rem', id: 'rem1', t: TEXTS.rem, at: now + 3600_000, ch: 1 },
    { k: 'task', id: 'task1', t: TEXTS.task, done: false, ch: 1, assignee: 'both', author: 'a' },
    { k: 'ack', ref: 'rem0', what: 'done', about: 'rem' },
    { k: 'night' },
  ];
}

/** Every file under `dir`, recursively. */
export function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = path.join(dir, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}

/** Each form a text could be stored in. */
export function encodings(text: string): Buffer[] {
  const utf8 = Buffer.from(text, 'utf8');
  return [
    utf8, Buffer.from(text, 'utf16le'), Buffer.from(utf8.toString('base64')), Buffer.from(utf8.toString('base64url')),
    Buffer.from(utf8.toString('hex')), Buffer.from(utf8.toString('hex').toUpperCase()), Buffer.from(JSON.stringify(text)),
  ];
}

/** The texts (and the forms) found anywhere in the files under `dir`. */
export function leaks(dir: string): string[] {
  const found: string[] = [];
  const bytes = files(dir).map((f) => readFileSync(f));
  for (const text of Object.values(TEXTS)) {
    // A text cut anywhere is still a leak: its first 16 characters are looked for too.
    for (const form of [...encodings(text), ...encodings(text.slice(0, 16))]) {
      if (bytes.some((b) => b.includes(form))) found.push(`${text} as ${form.toString().slice(0, 40)}`);
    }
  }
  return found;
}

/** Whether the relay stored anything (an object database besides the metadata). */
export const storedSomething = (dir: string): boolean => files(dir).some((f) => f.endsWith('.sqlite') && !f.endsWith('metadata.sqlite'));
