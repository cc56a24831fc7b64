// The do-not-disturb switch, shown in the side panel and in the Desk section;
// every copy on the page follows the stored value.
import { STORAGE_KEYS, el, icon, loadJson, saveJson, type StorageKey, type StorageLike } from '../shared';
import { attrs, button } from './controls';

export const DND_KEY = STORAGE_KEYS.dnd;

export function dndOn(store: StorageLike | null): boolean {
  return loadJson(DND_KEY, false, store) === true;
}

/** Marks every switch on the page. */
export function updateDndSwitches(doc: Document, store: StorageLike | null): void {
  const on = dndOn(store);
  for (const b of doc.querySelectorAll('.dnd-switch')) attrs(b, { 'aria-pressed': on ? 'true' : 'false' });
}

export function dndSwitch(doc: Document, store: StorageLike | null): HTMLButtonElement {
  const b = el('button', { type: 'button', class: 'dnd-switch' }, icon('night'), el('span', { text: 'Do not disturb' }));
  attrs(b, { 'aria-pressed': dndOn(store) ? 'true' : 'false' });
  b.addEventListener('click', () => {
    saveJson(DND_KEY, !dndOn(store), store);
    updateDndSwitches(doc, store);
  });
  return b;
}

/** Writes a request to the pet window: a command is plain text ("gift-open:…"), a request a JSON record. */
export function askDesk(store: StorageLike | null, key: StorageKey, value: unknown): void {
  if (typeof value !== 'string') return saveJson(key, value, store);
  try {
    store?.setItem(key, value);
  } catch {
    // storage full or off: the pet keeps what it shows
  }
}

/** The side panel's desk tools: the do-not-disturb switch and the way to the desk settings. */
export function installDeskTools(doc: Document, store: StorageLike | null, openSettings: () => void): void {
  doc.getElementById('desk-tools')?.replaceChildren(
    dndSwitch(doc, store),
    button('', openSettings, { icon: 'settings', title: 'Desk settings', label: 'Desk settings', cls: 'icon-only' }),
  );
}
