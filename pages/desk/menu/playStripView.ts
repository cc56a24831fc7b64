// The play strip's DOM (`#shortcuts`): eight game buttons in one row and a
// line naming the one under the cursor or focus. Opened and closed by the
// strip's rules each frame; placed over the pet's head.
import { clamp, el, icon, type IconName } from '../../shared';
import type { Zone } from '../placement/petPlacement';
import { GAMES, stripTitle } from './model';
import { STRIP_NEAR_PX } from './playStrip';

const CHOOSE = 'Choose a game';

export interface StripViewDeps {
  /** The pet's centre x in page px (view shift included) and the strip's bottom (px from the page's bottom). */
  anchor(): { x: number; bottom: number };
  play(game: string): void;
  /** Escape: focus back to the pet. */
  focusPet(): void;
  /** The strip was closed from inside (Escape, a game). */
  closed(): void;
}

export interface StripView {
  readonly open: boolean;
  show(): void;
  hide(): void;
  position(): void;
  /** Focus is inside the strip. */
  focusInside(): boolean;
  /** The point (page px) is on the strip or within a few px of it. */
  near(x: number, y: number): boolean;
  zone(): Zone | null;
}

export function createStripView(root: HTMLElement, d: StripViewDeps): StripView {
  const doc = root.ownerDocument;
  const line = el('div', { class: 'strip-line', 'aria-live': 'polite' }, CHOOSE);
  const row = el('div', { class: 'play-strip', role: 'group', 'aria-label': 'Play on this desk' });
  const buttons = GAMES.map((g, i) => {
    const b = el('button', { type: 'button', title: stripTitle(i), 'aria-label': g.label }, icon(g.icon as IconName));
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      hide();
      d.closed();
      d.play(g.name);
    });
    const tell = () => {
      line.textContent = stripTitle(i);
    };
    b.addEventListener('pointerenter', tell);
    b.addEventListener('focus', tell);
    b.addEventListener('pointerleave', () => {
      if (doc.activeElement !== b) line.textContent = CHOOSE;
    });
    b.addEventListener('blur', () => {
      line.textContent = CHOOSE;
    });
    return b;
  });
  row.append(...buttons);
  root.replaceChildren(line, row);
  root.hidden = true;

  root.addEventListener('keydown', (e) => {
    if (e.isComposing || e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey) return;
    const at = buttons.indexOf(doc.activeElement as HTMLButtonElement);
    if (e.key === 'Escape') {
      hide();
      d.closed();
      d.focusPet();
    } else if (/^[1-8]$/.test(e.key)) buttons[Number(e.key) - 1]!.click();
    else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      const n = buttons.length;
      buttons[(((at < 0 ? 0 : at) + (e.key === 'ArrowRight' ? 1 : -1)) % n + n) % n]!.focus();
    } else return;
    e.preventDefault();
    e.stopPropagation();
  });

  let isOpen = false;
  const position = () => {
    if (!isOpen) return;
    const a = d.anchor();
    const win = doc.defaultView!;
    const w = root.offsetWidth;
    const left = clamp(a.x - w / 2, 4, Math.max(4, win.innerWidth - w - 4));
    root.style.left = `${Math.round(left)}px`;
    root.style.bottom = `${a.bottom}px`;
  };
  const hide = () => {
    if (!isOpen) return;
    const had = root.contains(doc.activeElement);
    isOpen = false;
    root.hidden = true;
    line.textContent = CHOOSE;
    if (had) d.focusPet();
  };
  return {
    get open() {
      return isOpen;
    },
    show() {
      if (isOpen) return;
      isOpen = true;
      root.hidden = false;
      position();
    },
    hide,
    position,
    focusInside: () => isOpen && root.contains(doc.activeElement),
    near(x, y) {
      if (!isOpen) return false;
      const r = root.getBoundingClientRect();
      return x >= r.left - STRIP_NEAR_PX && x <= r.right + STRIP_NEAR_PX && y >= r.top - STRIP_NEAR_PX && y <= r.bottom + STRIP_NEAR_PX;
    },
    zone() {
      if (!isOpen) return null;
      const r = root.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    },
  };
}
