// The Together page's sky notes: drawing one for the partner, and the notes
// drawn for each other.
import type { Editor } from '../editor';

export function skySection(_ed: Editor): HTMLElement {
  const box = document.createElement('section');
  box.className = 'group later';
  const p = document.createElement('p');
  p.textContent = 'Sky notes you draw for each other will show here.';
  box.append(p);
  return box;
}
