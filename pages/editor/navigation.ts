// Moving between the editor's pages: a fresh panel for each, the listeners of
// the page left behind ended, the page's marks and status, and deep links
// (a page, its section and the field to focus).
import type { EditorShell } from './shell';
import { drawPage, SECTION_DRAWERS } from './pages';
import { drawTabs, dressPage } from './pageChrome';
import { deepLinkTarget, statusFor, type PageName, type PersonalizeSection } from './pageTable';

export interface NavigationDeps {
  doc: Document;
  panel: HTMLElement;
  tabs: HTMLElement;
  /** The handle the pages are drawn with (made once the navigation is). */
  editor: () => EditorShell;
  /** The Gift page was left: the preview shows the owner's pet again. */
  leftGift(): void;
  /** A page was drawn. */
  shown(): void;
  /** Ends the shown page's listeners for good. */
  signal: AbortSignal;
}

export interface Navigation {
  readonly current: PageName;
  /** Aborted when the page is left. */
  readonly signal: AbortSignal;
  showPage(name: PageName, keepScroll?: boolean): void;
  openDeepLink(name: string): boolean;
}

export function installNavigation(d: NavigationDeps): Navigation {
  const { doc, panel } = d;
  const root = doc.documentElement;
  let current: PageName = 'Personalize';
  let controller = new AbortController();
  d.signal.addEventListener('abort', () => controller.abort());

  const showPage = (to: PageName, keepScroll = false) => {
    const ed = d.editor();
    let name = to;
    // The previous page's listeners end; the gift preview goes back to the owner's pet.
    controller.abort();
    controller = new AbortController();
    const leavingGift = current === 'Gift' && name !== 'Gift';
    if (name !== 'Memories') ed.preview.putJarAway();
    if (leavingGift) {
      ed.giftPreview = null;
      d.leftGift();
    }
    if (SECTION_DRAWERS.has(name)) {
      ed.personalize = name as PersonalizeSection;
      name = 'Personalize';
    }
    current = name;
    // Status, marks, a fresh panel.
    ed.status(statusFor(name));
    root.dataset['page'] = name;
    panel.dataset['section'] = name === 'Personalize' ? ed.personalize : name === 'Together' ? ed.together : name === 'Plan' ? ed.plan : '';
    const scroll = panel.scrollTop;
    panel.replaceChildren();
    drawPage(ed, name);
    dressPage(panel, (link) => openDeepLink(link));
    // Scroll and tabs.
    panel.scrollTop = keepScroll ? scroll : 0;
    drawTabs(d.tabs, current, (page) => {
      showPage(page);
      panel.focus();
    });
    d.shown();
  };

  const openDeepLink = (name: string): boolean => {
    const ed = d.editor();
    const t = deepLinkTarget(name);
    if (!t) return false;
    if (t.personalize) ed.personalize = t.personalize;
    if (t.plan) ed.plan = t.plan;
    if (t.together) ed.together = t.together;
    if (t.ourJar) ed.memories = 'Our jar';
    ed.pendingDraft = t.draft === true;
    ed.pendingSkyReply = t.skyReply === true;
    showPage(t.page);
    const f = t.focus ? doc.getElementById(t.focus) : null;
    if (f) {
      f.scrollIntoView({ block: 'nearest' });
      f.focus();
    } else panel.focus();
    return true;
  };

  return {
    get current() {
      return current;
    },
    get signal() {
      return controller.signal;
    },
    showPage,
    openDeepLink,
  };
}

/**
 * The location hash as a deep link, at start and whenever it changes; a hash
 * taken is cleared from the address. False when the start had none to take.
 */
export function installHashLinks(win: Window, openDeepLink: (name: string) => boolean, signal: AbortSignal): boolean {
  const takeHash = (): boolean => {
    const name = decodeURIComponent(win.location.hash.replace(/^#/, ''));
    if (!name || !openDeepLink(name)) return false;
    win.history.replaceState(null, '', win.location.pathname + win.location.search);
    return true;
  };
  const taken = takeHash();
  win.addEventListener('hashchange', () => void takeHash(), { signal });
  return taken;
}
