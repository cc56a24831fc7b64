// The editor page's frame: the side panel with the live preview, the tabs,
// switching pages, deep links, the window title, the theme, saving the
// working configuration and answering other windows' storage changes. Each
// is a module of its own; this file puts them together.
import {
  hostBridge,
  isPlainObject,
  loadJson,
  sessionUser,
  STORAGE_KEYS,
  loadConfig,
  normaliseConfig,
  pageStorage,
  rawConfigText,
  systemClock,
  systemRandom,
  type Clock,
  type PetConfig,
  type RandomSource,
  type StorageLike,
} from '../shared';
import { pageService } from '../cloud';
import { createPartnerPort, type PartnerPort } from '../link';
import type { Autosave } from './autosave';
import { askDesk, installDeskTools } from './deskTools';
import type { Editor } from './editor';
import { shownName } from './formats';
import { installHashLinks, installNavigation } from './navigation';
import { sectionNav, statusLine } from './pageChrome';
import { firstPage, type PersonalizeSection, type PlanSection, type TogetherSection } from './pageTable';
import { pendingPreview, type PendingPreview } from './preview/loader';
import { installSaving } from './saving';
import { installStorageWatch } from './storageWatch';
import { setAccentTokens } from './theme';
import { installTheme } from './themeWatch';
import { CONNECT_FLAG, takeSessionFlag } from './connect/flags';

export interface EditorShellOptions {
  doc?: Document;
  store?: StorageLike | null;
  clock?: Clock;
  random?: RandomSource;
}

export interface EditorShell extends Editor {
  readonly preview: PendingPreview;
  /** Puts another partner side in (tests stand one in); the page redraws. */
  usePartner(port: PartnerPort): void;
  readonly autosave: Autosave;
  /** Configuration saves made (for tests). */
  readonly saves: number;
  readonly interactiveAt: number;
  /** Ends the editor's listeners, writes a pending save and frees the preview. */
  dispose(): void;
}


export async function bootEditor(options: EditorShellOptions = {}): Promise<EditorShell> {
  const doc = options.doc ?? document;
  const win = doc.defaultView ?? window;
  const store = options.store === undefined ? pageStorage() : options.store;
  const clock = options.clock ?? systemClock;
  const random = options.random ?? systemRandom;
  const root = doc.documentElement;
  const panel = doc.getElementById('panel') as HTMLElement;
  const life = new AbortController();
  const signal = life.signal;
  performance.mark('editor:start');

  // Configuration, theme, accent tokens, the preview.
  let cfg: PetConfig = loadConfig(store);
  let partner = createPartnerPort({ window: 'editor', store, now: () => clock.now() });
  const theme = installTheme({ doc, win, store, signal });
  setAccentTokens(root, cfg.colors.accent);
  // The sky's hue follows whatever the preview shows from now on.
  const preview = pendingPreview({ doc, owner: () => cfg, random });

  const setTitle = () => {
    doc.title = nav.current === 'Gift' ? 'Pomu - Gift' : `Pomu - ${shownName(cfg.name)}`;
  };
  const status = statusLine(doc.querySelector('#side .hint') as HTMLElement);
  const nav = installNavigation({
    doc,
    panel,
    tabs: doc.getElementById('tabs') as HTMLElement,
    editor: () => ed,
    leftGift: () => preview.previewLook(cfg),
    shown: setTitle,
    signal,
  });
  const saving = installSaving({
    doc,
    win,
    store,
    cfg: () => cfg,
    saved: () => {
      if (nav.current === 'Personalize') {
        const same = rawConfigText(store) === JSON.stringify(normaliseConfig(cfg));
        status(same ? 'Changes saved' : 'Couldn’t save changes', !same);
      }
      const draft = nav.current === 'Gift' ? ed.giftPreview?.() ?? null : null;
      preview.previewLook(draft ?? cfg);
      setTitle();
    },
    signal,
  });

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
      if (nav.current === 'Personalize') status('Saving…');
      saving.autosave.request();
    },
    preview,
    panel,
    get signal() {
      return nav.signal;
    },
    get current() {
      return nav.current;
    },
    personalize: 'Profile' as PersonalizeSection,
    plan: 'Tasks' as PlanSection,
    together: 'Messages' as TogetherSection,
    memories: null,
    giftPreview: null,
    pendingDraft: false,
    pendingSkyReply: false,
    showPage: nav.showPage,
    redraw(keepScroll = true) {
      nav.showPage(nav.current, keepScroll);
    },
    openDeepLink: nav.openDeepLink,
    sectionNav: (names, current, onChange) => sectionNav(doc, names, current, onChange),
    status,
    applyTheme: theme.apply,
    askDesk: (key, value) => askDesk(store, key, value),
    get partner() {
      return partner;
    },
    usePartner(port) {
      partner = port;
      ed.redraw(true);
    },
    autosave: saving.autosave,
    get saves() {
      return saving.saves;
    },
    interactiveAt: 0,
    dispose() {
      life.abort();
      preview.dispose();
    },
  };

  // First page, name, desk tools; a deep link in the address wins.
  const start = firstPage({
    connectFlag: takeSessionFlag(CONNECT_FLAG, win),
    serviceConfigured: pageService().configured,
    signedIn: sessionUser(loadJson(STORAGE_KEYS.cloudSession, null, store)) !== null,
    pairConnected: isPlainObject(loadJson(STORAGE_KEYS.pair, null, store)),
  });
  (doc.getElementById('petname') as HTMLElement).textContent = shownName(cfg.name);
  setTitle();
  installDeskTools(doc, store, () => ed.openDeepLink('desk'));
  if (!installHashLinks(win, ed.openDeepLink, signal)) ed.showPage(start);
  installStorageWatch({ doc, win, store, panel, current: () => nav.current, applyTheme: theme.apply, redraw: () => ed.redraw(true), signal });

  performance.mark('editor:interactive');
  (ed as { interactiveAt: number }).interactiveAt = performance.timeOrigin + performance.now();
  return ed;
}
