import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../tests/harness';

type Shared = typeof import('./index');
let h: PageHandle;

beforeAll(async () => {
  h = await openPage(BLANK_PATH, { viewport: { width: 560, height: 420 }, bridge: false });
  await h.load('pages/shared/index.ts');
});
afterAll(closeHarness);

describe('el', () => {
  it('builds an element from attributes and flattened children', async () => {
    const got = await h.page.evaluate(() => {
      const { el } = globalThis.__mods!['pages/shared/index.ts'] as Shared;
      const b = el('button', { class: 'btn', text: 'Go', title: null }, null, false, [0, 'x']);
      return { tag: b.tagName, cls: b.className, hasTitle: b.hasAttribute('title'), nodes: [...b.childNodes].map((n) => n.textContent) };
    });
    expect(got).toEqual({ tag: 'BUTTON', cls: 'btn', hasTitle: false, nodes: ['Go', '0', 'x'] });
  });

  it('wires listeners, data attributes, properties and styles', async () => {
    const got = await h.page.evaluate(() => {
      const { el } = globalThis.__mods!['pages/shared/index.ts'] as Shared;
      let clicks = 0;
      const i = el('input', { type: 'checkbox', checked: true, 'data-key': 'k1', ariaLabel: 'On', onclick: () => clicks++, style: { marginTop: '3px' } });
      i.dispatchEvent(new Event('click'));
      const d = el('div', { style: 'color: red' });
      // Names with no property behind them become attributes instead of being lost.
      const t = el('input', { 'aria-label': 'Secret word', maxlength: 80, 'aria-pressed': true, 'aria-busy': false, inert: true });
      return {
        type: i.type, checked: i.checked, data: i.dataset.key, aria: i.getAttribute('aria-label'), clicks, mt: i.style.marginTop, color: d.style.color,
        attrs: [t.getAttribute('aria-label'), t.maxLength, t.getAttribute('aria-pressed'), t.getAttribute('aria-busy')],
      };
    });
    expect(got).toEqual({
      type: 'checkbox', checked: true, data: 'k1', aria: 'On', clicks: 1, mt: '3px', color: 'red',
      attrs: ['Secret word', 80, 'true', 'false'],
    });
  });

  it('never takes markup and only safe addresses', async () => {
    const got = await h.page.evaluate(() => {
      const { el } = globalThis.__mods!['pages/shared/index.ts'] as Shared;
      const html = el('div', { innerHTML: '<img src=x onerror=alert(1)>', outerHTML: '<b>', text: '<b>bold</b>' }, '<i>it</i>');
      const frame = el('iframe', { srcdoc: '<script>1</script>', src: 'javascript:alert(1)' });
      const links = ['https://example.com/', 'http://a.test/', 'blob:https://x/1', 'nibbo://app/editor.html', '/editor.html',
        'javascript:alert(1)', 'data:text/html,hi', 'nibbo://evil/x', 'file:///etc/passwd', ' JavaScript:alert(1)']
        .map((href) => el('a', { href }).getAttribute('href'));
      return { children: html.children.length, text: html.textContent, srcdoc: frame.hasAttribute('srcdoc'), src: frame.hasAttribute('src'), links };
    });
    expect(got).toEqual({
      children: 0,
      text: '<b>bold</b><i>it</i>',
      srcdoc: false,
      src: false,
      links: ['https://example.com/', 'http://a.test/', 'blob:https://x/1', 'nibbo://app/editor.html', '/editor.html', null, null, null, null, null],
    });
  });
});

describe('icon', () => {
  it('draws every icon in the shared stroke style', async () => {
    const got = await h.page.evaluate(() => {
      const { icon, ICONS, el } = globalThis.__mods!['pages/shared/index.ts'] as Shared;
      const names = Object.keys(ICONS) as (keyof typeof ICONS)[];
      const grid = el('div', { style: { display: 'grid', gridTemplateColumns: 'repeat(8, 64px)', gap: '4px', padding: '8px', color: '#3b3355', fontFamily: 'sans-serif', fontSize: '9px' } });
      const bad: (string | null)[] = [];
      for (const n of names) {
        const svg = icon(n);
        svg.setAttribute('width', '36');
        svg.setAttribute('height', '36');
        grid.append(el('div', { style: { textAlign: 'center' } }, svg, el('div', { text: n })));
      }
      document.body.append(grid);
      for (const svg of grid.querySelectorAll('svg')) {
        const box = (svg as SVGSVGElement).getBBox();
        if (box.width + box.height === 0 || box.x < -0.5 || box.y < -0.5 || box.x + box.width > 24.5 || box.y + box.height > 24.5) {
          bad.push(svg.nextSibling?.textContent ?? '?');
        }
      }
      const one = icon('plus');
      const attrs = ['viewBox', 'width', 'height', 'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'aria-hidden'].map((a) => one.getAttribute(a));
      return { count: names.length, bad, attrs };
    });
    expect(got.count).toBe(47);
    expect(got.bad).toEqual([]);
    expect(got.attrs).toEqual(['0 0 24 24', '18', '18', 'none', 'currentColor', '1.7', 'round', 'round', 'true']);
    await h.screenshot('shared-icons');
  });
});
