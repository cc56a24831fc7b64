// The pet menu's DOM: its pages, keyboard navigation and placement. What the
// items mean and where the menu stands come from the menu model; the page's
// actions come in through `MenuViewDeps`.
import { el, type IconName } from '../../shared';
import type { DeskPlan } from '../tasks/deskPlan';
import { btn } from './button';
import { captureForm } from './capture';
import { deskItems, firstFocus, gridItems, menuWidth, moveFocus, placeMenu, presence, waitingItems, type MenuAction, type MenuItem, type MenuModel, type MenuPlace, type SendKind } from './model';
import { gamesPage, giftRows, menuHead, partnerSection, playStripRow, type MenuKit } from './sections';

export interface MenuViewDeps {
  /** The pet's head in page px and half the canvas width. */
  anchor(): { x: number; headY: number; half: number };
  /** Runs an item's action (the menu has closed already, except for pages). */
  action(action: MenuAction): void;
  play(game: string): void;
  /** A capture saved: the pet says `message`. */
  saved(message: string): void;
  /** Queues a note for the partner; false when refused (the partner side). */
  note(text: string): boolean;
  /** Sends a gesture, gift or mood to the partner; false when refused (the partner side). */
  send(kind: SendKind, key: string): boolean;
  reconnect(): void;
  /** Opens the editor on a route (null: as it was). */
  editor(route: string | null): void;
  closed(): void;
  /** The pet's scale while the menu stands above it changed. */
  zoom(z: number): void;
  plan: DeskPlan;
  now(): number;
}

export interface MenuView {
  readonly open: boolean;
  readonly zoom: number;
  show(model: MenuModel): void;
  close(): void;
  position(): void;
  /** Forgets the message draft (the pairing changed) and closes. */
  resetPartner(): void;
  /** The link's status text and state changed. */
  updateStatus(state: MenuModel['state'], peer: boolean, text: string): void;
  /** Focuses what the page wants focused once the menu can be seen (after the window grew). */
  settle(): void;
  /** The last placement (tests and screenshots). */
  readonly place: MenuPlace | null;
}

type Page = 'main' | 'gifts' | 'task' | 'reminder' | 'games' | 'desk';

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled])';
export function createMenuView(root: HTMLElement, d: MenuViewDeps): MenuView {
  const doc = root.ownerDocument;
  let model: MenuModel | null = null;
  let page: Page = 'main';
  let isOpen = false;
  let zoom = 1;
  let place: MenuPlace | null = null;
  let returnFocus: HTMLElement | null = null;
  let wantFocus: HTMLElement | null = null;
  // The message typed for the partner, kept while the menu closes and opens again.
  const draft = { text: '' };
  let status = { state: 'off' as MenuModel['state'], peer: false, text: '' };

  const close = () => {
    if (!isOpen) return;
    isOpen = false;
    page = 'main';
    zoom = 1;
    d.zoom(1);
    root.hidden = true;
    root.replaceChildren();
    root.classList.remove('sizing');
    const back = returnFocus;
    returnFocus = null;
    if (back?.isConnected) back.focus();
    d.closed();
  };

  const run = (item: MenuItem) => {
    if (item.page) {
      const to: Record<string, Page> = { gifts: 'gifts', addTask: 'task', remind: 'reminder', games: 'games', myDesk: 'desk' };
      render(to[item.action] ?? 'main');
      return;
    }
    close();
    d.action(item.action);
  };
  const itemButton = (item: MenuItem, cls = '') =>
    btn(item.label, item.icon as IconName, () => run(item), {
      role: 'menuitem',
      ...(item.title ? { title: item.title } : {}),
      ...(cls ? { class: cls } : {}),
    });

  const kit: MenuKit = { d, close, back: () => render('main'), run };

  const grid = (items: MenuItem[]) => {
    const g = el('div', { class: 'grid', role: 'menu', 'aria-label': 'Pet menu' });
    items.forEach((it, i) => g.append(itemButton(it, items.length % 2 === 1 && i === items.length - 1 ? 'wide' : '')));
    return g;
  };

  const render = (to: Page) => {
    const m = model!;
    page = to;
    const parts: HTMLElement[] = [];
    let focus: HTMLElement | null = null;
    if (to === 'main') {
      parts.push(menuHead(kit, m, m.name, false));
      if (m.paired) parts.push(partnerSection(kit, m, status, draft));
      const waits = waitingItems(m);
      if (waits.length) parts.push(el('div', { class: 'waiting-items' }, waits.map((w) => itemButton(w, 'waiting'))));
      if (!m.paired && m.play) parts.push(playStripRow(kit));
      const items = gridItems(m);
      parts.push(grid(items));
    } else if (to === 'task' || to === 'reminder') {
      parts.push(menuHead(kit, m, to === 'task' ? 'My tasks' : 'Remind me', true));
      const c = captureForm(kit, to);
      parts.push(c.body);
      focus = c.input;
    } else if (to === 'games') {
      parts.push(menuHead(kit, m, 'Play with ' + m.name, true), ...gamesPage(kit, m));
    } else if (to === 'desk') {
      parts.push(menuHead(kit, m, 'My desk', true), grid(deskItems(m)));
    } else {
      parts.push(menuHead(kit, m, 'Gifts & moods', true), ...giftRows(kit, m));
    }
    root.replaceChildren(...parts);
    position();
    if (!focus) {
      if (to === 'main') {
        const f = firstFocus(m);
        if (f === 'note') focus = root.querySelector<HTMLElement>('.note input');
        else if (f === 'games') focus = [...root.querySelectorAll<HTMLElement>('.grid button')].find((b) => b.textContent === 'Play') ?? null;
      }
      focus ??= root.querySelector<HTMLElement>('.grid button, .games button, .emoji button');
    }
    wantFocus = focus;
    focus?.focus();
  };

  const position = () => {
    if (!isOpen) return;
    place = placeOverPet(root, d.anchor());
    if (place.zoom !== zoom) {
      zoom = place.zoom;
      d.zoom(zoom);
    }
  };

  listenKeys(root, () => page, render, close);
  // A press outside the open menu closes it; a right-click toggles it through the context menu event instead.
  doc.addEventListener('pointerdown', (e) => {
    if (isOpen && e.button !== 2 && !root.contains(e.target as Node)) close();
  }, true);
  new ResizeObserver(() => position()).observe(root);
  doc.defaultView?.addEventListener('resize', () => position());

  return {
    get open() {
      return isOpen;
    },
    get zoom() {
      return zoom;
    },
    get place() {
      return place;
    },
    show(m) {
      model = m;
      const active = doc.activeElement;
      if (!isOpen) returnFocus = active instanceof HTMLElement && !root.contains(active) ? active : null;
      isOpen = true;
      root.hidden = false;
      render('main');
    },
    close,
    position,
    settle() {
      if (isOpen && wantFocus?.isConnected && !root.contains(doc.activeElement)) wantFocus.focus();
    },
    resetPartner() {
      draft.text = '';
      close();
    },
    updateStatus(state, peer, text) {
      status = { state, peer, text };
      const b = root.querySelector<HTMLElement>('.presence');
      if (!b) return;
      const p = presence(status);
      b.dataset['state'] = p.state;
      b.textContent = p.text;
      b.title = text + '. Click to reconnect.';
      b.setAttribute('aria-label', text + '. Reconnect');
    },
  };
}

/** Sizes the menu for the page and stands it over the pet's head; gives where it went. */
function placeOverPet(root: HTMLElement, a: { x: number; headY: number; half: number }): MenuPlace {
  const doc = root.ownerDocument;
  const w = menuWidth(doc.defaultView?.innerWidth ?? 300);
  root.style.width = `${w}px`;
  const r = root.getBoundingClientRect();
  const win = doc.defaultView!;
  const place = placeMenu({ pageWidth: win.innerWidth, pageHeight: win.innerHeight, x: a.x, headY: a.headY, half: a.half, menuWidth: w, menuHeight: r.height });
  root.style.left = `${Math.round(place.left)}px`;
  root.style.top = `${Math.round(place.top)}px`;
  root.style.maxHeight = `${place.maxHeight}px`;
  root.dataset['position'] = place.position;
  return place;
}

/** Escape goes back a page or closes; the arrows and Tab move through the menu's controls. */
function listenKeys(root: HTMLElement, page: () => Page, render: (to: Page) => void, close: () => void): void {
  const doc = root.ownerDocument;
  root.addEventListener('keydown', (e) => {
    if (e.isComposing || e.defaultPrevented) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      if (page() !== 'main') render('main');
      else close();
      return;
    }
    const list = [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((x) => x.offsetParent !== null || x === doc.activeElement);
    const active = doc.activeElement as HTMLElement | null;
    const inText = active instanceof HTMLInputElement;
    const next = moveFocus(active ? list.indexOf(active) : -1, list.length, e.key, e.shiftKey, inText);
    if (next === null) return;
    e.preventDefault();
    list[next]?.focus();
  });
}
