// The editor page's frame: the side panel with the live preview, the tabs,
// switching pages, deep links, the window title, the theme, saving the
// working configuration and answering other windows' storage changes.
import {
  el,
  hostBridge,
  icon,
  isPlainObject,
  loadJson,
  sessionUser,
  STORAGE_KEYS,
  loadConfig,
  normaliseConfig,
  pageStorage,
  rawConfigText,
  saveConfig,
  saveJson,
  systemClock,
  systemRandom,
  type Clock,
  type PetConfig,
  type RandomSource,
  type StorageLike,
} from '../shared';
import { pageService } from '../cloud';
import { createAutosave, type Autosave } from './autosave';
import { attrs, button } from './controls';
import { dndSwitch, updateDndSwitches } from './deskTools';
import type { Editor } from './editor';
import { shownName } from './formats';
import { drawPage, SECTION_DRAWERS } from './pages';
import {
  deepLinkTarget,
  firstPage,
  PAGES,
  statusFor,
  type PageName,
  type PersonalizeSection,
  type PlanSection,
  type TogetherSection,
} from './pageTable';
import { setPartnerLink, type PartnerLink } from './partnerLink';
import { pendingPreview, type PendingPreview } from './previewLoader';
import { editorReaction, type EditorView } from './storageReactions';
import { readTheme, setAccentTokens, shownTheme } from './theme';

export interface EditorShellOptions {
  doc?: Document;
  store?: StorageLike | null;
  clock?: Clock;
  random?: RandomSource;
}

export interface EditorShell extends Editor {
  readonly preview: PendingPreview;
  /** Where the partner link code plugs in once a pair exists (null: no partner); the page redraws. */
  usePartnerLink(link: PartnerLink | null): void;
  readonly autosave: Autosave;
  /** Configuration saves made (for tests). */
  readonly saves: number;
  readonly interactiveAt: number;
}

function sessionFlag(win: Window): boolean {
  try {
    const s = win.sessionStorage;
    if (s.getItem('tandrel.connect') === null) return false;
    s.removeItem('tandrel.connect');
    return true;
  } catch {
    return false;
  }
}

/** Whether the focus sits in a field or button of the panel, where a redraw would lose typing. */
function editing(doc: Document, panel: HTMLElement): boolean {
  const a = doc.activeElement;
  if (!a || !panel.contains(a)) return false;
  return a instanceof HTMLInputElement || a instanceof HTMLTextAreaElement || a instanceof HTMLSelectElement || a instanceof HTMLButtonElement;
}

export async function bootEditor(options: EditorShellOptions = {}): Promise<EditorShell> {
  const doc = options.doc ?? document;
  const win = doc.defaultView ?? window;
  const store = options.store === undefined ? pageStorage() : options.store;
  const clock = options.clock ?? systemClock;
  const random = options.random ?? systemRandom;
  const root = doc.documentElement;
  const panel = doc.getElementById('panel') as HTMLElement;
  const tabs = doc.getElementById('tabs') as HTMLElement;
  const hint = doc.querySelector('#side .hint') as HTMLElement;
  performance.mark('editor:start');

  // Configuration, theme, accent tokens.
  let cfg: PetConfig = loadConfig(store);
  const darkQuery = win.matchMedia?.('(prefers-color-scheme: dark)') ?? null;
  const applyTheme = () => {
    root.dataset['theme'] = shownTheme(readTheme(store), darkQuery?.matches ?? false);
  };
  applyTheme();
  darkQuery?.addEventListener?.('change', applyTheme);
  setAccentTokens(root, cfg.colors.accent);

  // The preview; the sky's hue follows whatever it shows from now on.
  const preview = pendingPreview({ doc, owner: () => cfg, random });

  let current: PageName = 'Personalize';
  let controller = new AbortController();
  let saves = 0;
  const setTitle = () => {
    doc.title = current === 'Gift' ? 'Pomu - Gift' : `Pomu - ${shownName(cfg.name)}`;
  };
  const status = (text: string, problem = false) => {
    hint.textContent = text;
    hint.classList.toggle('problem', problem);
  };

  const save = () => {
    saveConfig(cfg, store);
    saves++;
    if (current === 'Personalize') {
      const same = rawConfigText(store) === JSON.stringify(normaliseConfig(cfg));
      status(same ? 'Changes saved' : 'Couldn’t save changes', !same);
    }
    const draft = current === 'Gift' ? ed.giftPreview?.() ?? null : null;
    preview.previewLook(draft ?? cfg);
    setTitle();
  };
  const autosave = createAutosave(save);
  const flush = () => void autosave.flush();
  win.addEventListener('pagehide', flush);
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'hidden') flush();
  });

  const drawTabs = () => {
    tabs.replaceChildren(
      ...PAGES.filter((p) => p.tab).map((p) => {
        const b = el('button', { type: 'button', class: `tab ${p.accent ?? ''}` }, icon(p.icon), el('span', { text: p.name }));
        if (p.name === current) attrs(b, { 'aria-current': 'page' });
        b.addEventListener('click', () => {
          ed.showPage(p.name);
          panel.focus();
        });
        return b;
      }),
    );
  };

  const ed: EditorShell = {
    doc,
    store,
    clock,
    random,
    bridge: hostBridge(),
    get cfg() {
      return cfg;
    },
    setConfig(c) {
      cfg = c;
      preview.previewLook(cfg);
      setTitle();
    },
    requestSave() {
      if (current === 'Personalize') status('Saving…');
      autosave.request();
    },
    preview,
    panel,
    get signal() {
      return controller.signal;
    },
    get current() {
      return current;
    },
    personalize: 'Profile' as PersonalizeSection,
    plan: 'Tasks' as PlanSection,
    together: 'Messages' as TogetherSection,
    giftPreview: null,
    pendingDraft: false,
    showPage(name, keepScroll = false) {
      // The previous page's listeners end; the gift preview goes back to the owner's pet.
      controller.abort();
      controller = new AbortController();
      const leavingGift = current === 'Gift' && name !== 'Gift';
      if (name !== 'Memories') preview.putJarAway();
      if (leavingGift) {
        ed.giftPreview = null;
        preview.previewLook(cfg);
      }
      if (SECTION_DRAWERS.has(name)) {
        ed.personalize = name as PersonalizeSection;
        name = 'Personalize';
      }
      current = name;
      // Status, marks, a fresh panel.
      status(statusFor(name));
      root.dataset['page'] = name;
      panel.dataset['section'] = name === 'Personalize' ? ed.personalize : name === 'Together' ? ed.together : name === 'Plan' ? ed.plan : '';
      const scroll = panel.scrollTop;
      panel.replaceChildren();
      drawPage(ed, name);
      // The page heading with the quick plan buttons.
      const heading = panel.querySelector(':scope > h2.page-title');
      if (heading) {
        const box = el('div', { class: 'page-heading' });
        heading.replaceWith(box);
        const quick = el(
          'div',
          { class: 'quick-plan' },
          button('Task', () => ed.openDeepLink('task'), { icon: 'plus', title: 'New personal task' }),
          button('Reminder', () => ed.openDeepLink('reminder'), { icon: 'reminders', title: 'Set a personal reminder' }),
        );
        attrs(quick, { role: 'group', 'aria-label': 'Personal plan' });
        box.append(heading, quick);
      }
      // Ranges in rows speak their row's name.
      for (const r of panel.querySelectorAll<HTMLInputElement>('.row input[type=range]')) {
        const name2 = r.closest('.row')?.querySelector('.name > span')?.textContent;
        if (name2) attrs(r, { 'aria-label': name2 });
      }
      // Scroll and tabs.
      panel.scrollTop = keepScroll ? scroll : 0;
      drawTabs();
      setTitle();
    },
    redraw(keepScroll = true) {
      ed.showPage(current, keepScroll);
    },
    openDeepLink(name) {
      const t = deepLinkTarget(name);
      if (!t) return false;
      if (t.personalize) ed.personalize = t.personalize;
      if (t.plan) ed.plan = t.plan;
      if (t.together) ed.together = t.together;
      ed.pendingDraft = t.draft === true;
      ed.showPage(t.page);
      const f = t.focus ? doc.getElementById(t.focus) : null;
      if (f) {
        f.scrollIntoView({ block: 'nearest' });
        f.focus();
      } else panel.focus();
      return true;
    },
    sectionNav(names, cur, onChange) {
      const nav = el('nav', { class: 'sections' });
      attrs(nav, { 'aria-label': 'Sections' });
      for (const n of names) {
        const b = button(n, () => {
          onChange(n);
          doc.querySelector<HTMLElement>('nav.sections [aria-current="page"]')?.focus();
        });
        b.dataset['name'] = n;
        if (n === cur) attrs(b, { 'aria-current': 'page' });
        nav.append(b);
      }
      return nav;
    },
    status,
    applyTheme,
    askDesk(key, value) {
      // A command is plain text ("gift-open:…"); requests are JSON records.
      if (typeof value !== 'string') return saveJson(key, value, store);
      try {
        store?.setItem(key, value);
      } catch {
        // storage full or off: the pet keeps what it shows
      }
    },
    usePartnerLink(link) {
      setPartnerLink(link);
      ed.redraw(true);
    },
    autosave,
    get saves() {
      return saves;
    },
    interactiveAt: 0,
  };

  // First page, name, desk tools.
  const start = firstPage({
    connectFlag: sessionFlag(win),
    serviceConfigured: pageService().configured,
    signedIn: sessionUser(loadJson(STORAGE_KEYS.cloudSession, null, store)) !== null,
    pairConnected: isPlainObject(loadJson(STORAGE_KEYS.pair, null, store)),
  });
  (doc.getElementById('petname') as HTMLElement).textContent = shownName(cfg.name);
  setTitle();
  doc.getElementById('desk-tools')?.replaceChildren(
    dndSwitch(doc, store),
    button('', () => ed.openDeepLink('desk'), { icon: 'settings', title: 'Desk settings', label: 'Desk settings', cls: 'icon-only' }),
  );

  // The location hash as a deep link.
  const takeHash = (): boolean => {
    const name = decodeURIComponent(win.location.hash.replace(/^#/, ''));
    if (!name || !ed.openDeepLink(name)) return false;
    win.history.replaceState(null, '', win.location.pathname + win.location.search);
    return true;
  };
  if (!takeHash()) ed.showPage(start);
  win.addEventListener('hashchange', () => void takeHash());

  // Other windows' storage changes.
  const view = (): EditorView => ({
    page: current,
    shelf: panel.querySelector('.jar-shelf') !== null,
    skyEditor: panel.querySelector('.sky-editor') !== null,
    messagesList: panel.querySelector('.messages') !== null,
    drafts: false,
    editing: editing(doc, panel),
  });
  win.addEventListener('storage', (e: StorageEvent) => {
    if (e.storageArea && store && e.storageArea !== (store as unknown)) return;
    const r = editorReaction(e.key, view());
    switch (r.kind) {
      case 'dnd':
        updateDndSwitches(doc, store);
        break;
      case 'theme':
        applyTheme();
        break;
      case 'pair':
        if ((current === 'Together' || current === 'Memories') && r.redrawTogether) ed.redraw(true);
        else if (current === 'Plan' && r.redrawPlan) ed.redraw(true);
        break;
      case 'redraw':
      case 'redrawKeepScroll':
      case 'refreshTogether':
      case 'refreshShelf':
      case 'refreshMessages':
      case 'partnerStatus':
      case 'linkStatus':
        ed.redraw(true);
        break;
      case 'none':
        break;
    }
  });

  performance.mark('editor:interactive');
  (ed as { interactiveAt: number }).interactiveAt = performance.timeOrigin + performance.now();
  return ed;
}
