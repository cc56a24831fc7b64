// Which files of the page build go into the program's asset table. The
// development view (`/dev.html`) is a page for developers and benchmarks in
// a browser; the program never loads it, so neither it nor the scripts only
// it uses are built in.

export interface PageFile {
  /** "/dev.html", "/assets/dev-C2Jf8nTz.js", … */
  path: string;
  /** The file's text (only read for HTML and scripts). */
  text: string;
}

export const DEVELOPMENT_PAGES: readonly string[] = ['/dev.html'];

/** Same-origin paths an HTML page names in `src` and `href` attributes. */
function namedBy(html: string): string[] {
  return [...html.matchAll(/\b(?:src|href)="(\/[^"?#]*)/g)].map((m) => m[1]!);
}

const baseName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

/**
 * The files without the development pages and whatever they alone name: a
 * file another kept file names (an HTML page's attribute, or a script that
 * imports it by file name) stays.
 */
export function programFiles<T extends PageFile>(files: readonly T[]): T[] {
  const dev = files.filter((f) => DEVELOPMENT_PAGES.includes(f.path));
  const candidates = new Set(dev.flatMap((f) => namedBy(f.text)));
  const kept = files.filter((f) => !DEVELOPMENT_PAGES.includes(f.path));
  const readers = kept.filter((f) => !candidates.has(f.path) && /\.(html|js)$/.test(f.path));
  const stillUsed = (path: string): boolean =>
    readers.some((r) => (r.path.endsWith('.html') ? namedBy(r.text).includes(path) : r.text.includes(baseName(path))));
  return kept.filter((f) => !candidates.has(f.path) || stillUsed(f.path));
}
