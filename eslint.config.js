// The pages' layering, checked by `make lint`:
// - `shared` imports nothing of ours outside itself;
// - the renderer's core knows nothing of the pet (`pet3d`) or the desk;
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
  {
    files: ['pages/render/**/*.ts'],
    rules: {
      'no-restricted-imports': restrict(
        { regex: '(^|/)(pet3d|desk)(/|$)', message: "The renderer's core knows nothing of the pet or the desk." },
        NO_TESTS,
        THROUGH_INDEX,
      ),
    },
  },
  {
    // Tests, fakes and development scripts may reach anywhere; the other rules still hold.
    files: TEST_CODE,
    rules: { 'no-restricted-imports': 'off' },
  },
];
