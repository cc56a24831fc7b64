// Saving the working configuration: a change is saved shortly after the last
// edit (autosave), and at once when the window is hidden or closed.
import { saveConfig, type PetConfig, type StorageLike } from '../shared';
import { createAutosave, type Autosave } from './autosave';

export interface SavingDeps {
  doc: Document;
  win: Window;
  store: StorageLike | null;
  cfg: () => PetConfig;
  /** After each save. */
  saved(): void;
  signal: AbortSignal;
}

export interface Saving {
  readonly autosave: Autosave;
  /** Configuration saves made (for tests). */
  readonly saves: number;
}

export function installSaving(d: SavingDeps): Saving {
  let saves = 0;
  const autosave = createAutosave(() => {
    saveConfig(d.cfg(), d.store);
    saves++;
    d.saved();
  });
  const flush = () => void autosave.flush();
  d.win.addEventListener('pagehide', flush, { signal: d.signal });
  d.doc.addEventListener(
    'visibilitychange',
    () => {
      if (d.doc.visibilityState === 'hidden') flush();
    },
    { signal: d.signal },
  );
  // A save still pending when the editor goes is written first.
  d.signal.addEventListener('abort', () => {
    flush();
    autosave.dispose();
  });
  return {
    autosave,
    get saves() {
      return saves;
    },
  };
}
