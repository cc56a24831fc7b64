// Every string the program stores or sends passes one of these: control
// characters become spaces and the length is bounded. Neither trims.

// Text is text; a number reads as its digits. Anything else (an object, a
// list, a flag) is no text at all, so it gives the field's default instead of
// "[object Object]" and cannot make two records' ids collide.
function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

/** One line of text: every control character (line breaks too) becomes a space; at most `max` code units. */
export function cleanLine(value: unknown, max: number): string {
  // eslint-disable-next-line no-control-regex
  return asText(value).replace(/[\u0000-\u001f\u007f]/g, ' ').slice(0, Math.max(0, max));
}

/** Text that may span lines: CR LF and lone CR become LF, other control characters a space. */
export function cleanText(value: unknown, max: number): string {
  return asText(value)
    .replace(/\r\n?/g, '\n')
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u0009\u000b-\u001f\u007f]/g, ' ')
    .slice(0, Math.max(0, max));
}
