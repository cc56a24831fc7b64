// Handing a file to the owner: the page offers it as a download, and a host
// that asks where to save it tells the page afterwards what became of it.
import { DOWNLOAD_EVENT, hostBridge, type DownloadOutcome } from './bridge';
import { isPlainObject } from './values';

/** The least time a download's address lives; it lives on while the host has not reported. */
export const DOWNLOAD_URL_LIFETIME_MS = 60_000;

/**
 * Offers `blob` as the file `name`. Resolves once the host reports what became
 * of it, or at once with null when nothing will report (a plain browser keeps
 * downloads to itself).
 */
export function offerDownload(blob: Blob, name: string, doc: Document = document): Promise<DownloadOutcome | null> {
  const win = doc.defaultView ?? window;
  const url = URL.createObjectURL(blob);
  const outcome =
    hostBridge()?.reportsDownloads === true
      ? new Promise<DownloadOutcome>((resolve) => {
          const heard = (e: Event) => {
            const d: unknown = (e as CustomEvent<unknown>).detail;
            if (!isPlainObject(d) || d['url'] !== url) return;
            win.removeEventListener(DOWNLOAD_EVENT, heard);
            resolve(d['outcome'] === 'saved' || d['outcome'] === 'cancelled' ? d['outcome'] : 'failed');
          };
          win.addEventListener(DOWNLOAD_EVENT, heard);
        })
      : Promise.resolve(null);
  const link = doc.createElement('a');
  link.href = url;
  link.download = name;
  link.rel = 'noopener';
  doc.body.append(link);
  link.click();
  link.remove();
  // A Save dialog may stay open longer than a minute; the file is read only once it is answered.
  const minimum = new Promise((ok) => setTimeout(ok, DOWNLOAD_URL_LIFETIME_MS));
  void Promise.all([outcome, minimum]).then(() => URL.revokeObjectURL(url));
  return outcome;
}
