// The editor's panel theme: the stored choice, or the system's light or dark
// when the owner left it to the system, followed as either changes.
import type { StorageLike } from '../shared';
import { readTheme, shownTheme } from './theme';

export interface PanelTheme {
  /** Reapplies the stored theme. */
  apply(): void;
}

export function installTheme(d: { doc: Document; win: Window; store: StorageLike | null; signal: AbortSignal }): PanelTheme {
  const root = d.doc.documentElement;
  const darkQuery = d.win.matchMedia?.('(prefers-color-scheme: dark)') ?? null;
  const apply = () => {
    root.dataset['theme'] = shownTheme(readTheme(d.store), darkQuery?.matches ?? false);
  };
  apply();
  darkQuery?.addEventListener?.('change', apply, { signal: d.signal });
  return { apply };
}
