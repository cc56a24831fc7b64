// The pages' layering, checked by `make lint`:
// - `shared` imports nothing of ours outside itself;
// - the renderer's core knows nothing of the pet (`pet3d`) or the desk;
// - the partner side (`link`) imports only shared and cloud, only the desk and
//   the editor import it, and no folder imports the desk or the editor;
// - product code never imports tests, fakes or fixtures (`tests/`, `testing/`);
// - page folders reach each other only through a folder's index.ts;
// - a file whose header says "DOM-free" uses no DOM global (it runs in Node).
import { readdirSync } from 'node:fs';
import tsParser from '@typescript-eslint/parser';

// Every folder of `pages/` with code in it (`public/` holds only static files).
const PAGE_FOLDERS = readdirSync(new URL('./pages', import.meta.url), { withFileTypes: true })
  .filter((e) => e.isDirectory() && e.name !== 'public')
  .map((e) => e.name)
  .join('|');
const TEST_CODE = ['pages/**/*.test.ts', 'pages/**/testing/**', 'pages/dev/makeStill.ts'];

// Globals a DOM-free file may not use: the document, the window and what
// lives only in a browser page.
const DOM_GLOBALS = new Set([
  'window', 'document', 'navigator', 'location', 'history', 'localStorage', 'sessionStorage',
  'matchMedia', 'getComputedStyle', 'requestAnimationFrame', 'cancelAnimationFrame',
  'Element', 'HTMLElement', 'HTMLCanvasElement', 'HTMLInputElement', 'Node', 'Image', 'ImageData',
  'OffscreenCanvas', 'CanvasRenderingContext2D', 'MutationObserver', 'ResizeObserver', 'IntersectionObserver',
  'Event', 'CustomEvent', 'MouseEvent', 'PointerEvent', 'KeyboardEvent', 'BroadcastChannel',
]);

const domFree = {
  meta: { type: 'problem', messages: { dom: '"{{name}}" is the DOM; this file is marked DOM-free.' } },
  create(context) {
    const source = context.sourceCode;
    const marked = source.getAllComments().some((c) => c.loc.start.line <= 12 && /\bDOM-free\b/.test(c.value));
    if (!marked) return {};
    return {
      'Program:exit'(node) {
        for (const ref of source.getScope(node).through) {
          if (ref.isValueReference !== false && DOM_GLOBALS.has(ref.identifier.name)) {
            context.report({ node: ref.identifier, messageId: 'dom', data: { name: ref.identifier.name } });
          }
        }
      },
    };
  },
};

const restrict = (...patterns) => ['error', { patterns }];
const NO_TESTS = { regex: '(^|/)(tests|testing)(/|$)', message: 'Product code does not import tests, fakes or fixtures.' };
const THROUGH_INDEX = {
  regex: `^(\\.\\./)+(${PAGE_FOLDERS})/.`,
  message: "Other page folders are imported through their index.ts ('../shared').",
};

// Who may import whom among the page folders, beyond the rules above: a
// folder named in MAY_IMPORT imports only those folders; a folder named in
// IMPORTED_BY is imported only by those. The partner side (`link`) builds on
// shared and cloud and is reached by the desk and the editor alone; nothing
// imports the two pages' own folders.
const MAY_IMPORT = { link: ['shared', 'cloud'] };
const IMPORTED_BY = { link: ['desk', 'editor'], desk: [], editor: [] };
const FOLDERS = PAGE_FOLDERS.split('|');

/** The page folders `folder` may not import, with why. */
function barred(folder) {
  const out = [];
  const only = MAY_IMPORT[folder];
  if (only) {
    const names = FOLDERS.filter((f) => f !== folder && !only.includes(f));
    if (names.length) out.push({ regex: `^(\\.\\./)+(${names.join('|')})(/|$)`, message: `${folder} imports only ${only.join(' and ')}.` });
  }
  for (const [target, importers] of Object.entries(IMPORTED_BY)) {
    if (target === folder || importers.includes(folder) || (only && !only.includes(target))) continue;
    const by = importers.length ? `only by ${importers.join(' and ')}` : 'by no other folder';
    out.push({ regex: `^(\\.\\./)+${target}(/|$)`, message: `${target} is imported ${by}.` });
  }
  return out;
}

const RENDER_CORE = { regex: '(^|/)(pet3d|desk)(/|$)', message: "The renderer's core knows nothing of the pet or the desk." };

// Each folder's own rules; shared reaches nothing of ours at all.
const folderRules = FOLDERS.filter((f) => f !== 'shared').map((folder) => ({
  files: [`pages/${folder}/**/*.ts`],
  rules: {
    'no-restricted-imports': restrict(...(folder === 'render' ? [RENDER_CORE] : []), ...barred(folder), NO_TESTS, THROUGH_INDEX),
  },
}));

export default [
  {
    files: ['pages/**/*.ts'],
    // Only the layering rules run here; other tools' directives are left alone.
    linterOptions: { reportUnusedDisableDirectives: 'off' },
    languageOptions: { parser: tsParser, parserOptions: { sourceType: 'module' } },
    plugins: { layering: { rules: { 'dom-free': domFree } } },
    rules: {
      'layering/dom-free': 'error',
      'no-restricted-imports': restrict(NO_TESTS, THROUGH_INDEX),
    },
  },
  {
    files: ['pages/shared/**/*.ts'],
    rules: {
      'no-restricted-imports': restrict(
        { regex: '^\\.\\./', message: 'shared imports nothing of ours outside itself.' },
      ),
    },
  },
  ...folderRules,
  {
    // Tests, fakes and development scripts may reach anywhere; the other rules still hold.
    files: TEST_CODE,
    rules: { 'no-restricted-imports': 'off' },
  },
];
