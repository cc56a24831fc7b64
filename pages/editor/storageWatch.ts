// The editor's answer to another window's storage changes (storageReactions
// says which answer a key gets): the do-not-disturb switches, the theme, or a
// redraw of the page that shows what changed.
import type { StorageLike } from '../shared';
import { updateDndSwitches } from './deskTools';
import type { PageName } from './pageTable';
import { editorReaction, type EditorView } from './storageReactions';

export interface StorageWatchDeps {
  doc: Document;
  win: Window;
  store: StorageLike | null;
  panel: HTMLElement;
  current: () => PageName;
  applyTheme(): void;
  redraw(): void;
  signal: AbortSignal;
}

/** Whether the focus sits in a field or button of the panel, where a redraw would lose typing. */
function editing(doc: Document, panel: HTMLElement): boolean {
  const a = doc.activeElement;
  if (!a || !panel.contains(a)) return false;
  return a instanceof HTMLInputElement || a instanceof HTMLTextAreaElement || a instanceof HTMLSelectElement || a instanceof HTMLButtonElement;
}

/** Events the panel gets for changes its page shows in place. */
export const PANEL_UPDATE = { linkStatus: 'pomu-link-status', partnerStatus: 'pomu-partner-status' } as const;

export function installStorageWatch(d: StorageWatchDeps): void {
  const { doc, panel, store } = d;
  const view = (): EditorView => ({
    page: d.current(),
    shelf: panel.querySelector('.jar-shelf') !== null,
    skyEditor: panel.querySelector('.sky-editor') !== null,
    messagesList: panel.querySelector('.messages') !== null,
    drafts: false,
    editing: editing(doc, panel),
  });
  const answer = (e: StorageEvent) => {
    if (e.storageArea && store && e.storageArea !== (store as unknown)) return;
    const r = editorReaction(e.key, view());
    const current = d.current();
    switch (r.kind) {
      case 'dnd':
        updateDndSwitches(doc, store);
        break;
      case 'theme':
        d.applyTheme();
        break;
      case 'pair':
        if ((current === 'Together' || current === 'Memories') && r.redrawTogether) d.redraw();
        else if (current === 'Plan' && r.redrawPlan) d.redraw();
        break;
      case 'redraw':
      case 'redrawKeepScroll':
      case 'refreshTogether':
      case 'refreshShelf':
      case 'refreshMessages':
        d.redraw();
        break;
      case 'partnerStatus':
      case 'linkStatus':
        // The page updates these in place, keeping what is being typed or drawn.
        panel.dispatchEvent(new CustomEvent(PANEL_UPDATE[r.kind]));
        break;
      case 'none':
        break;
    }
  };
  d.win.addEventListener('storage', answer, { signal: d.signal });
}
