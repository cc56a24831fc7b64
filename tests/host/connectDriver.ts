// Driving the Connect page of real programs as an owner would: raising the
// editor, clicking with the real pointer, typing with the keyboard, reading
// the page's step and status line, and screenshots of the raised editor.
import { waitFor } from './desktop';
import type { Host } from './host';
import type { TestDesktop } from './testDesktop';

export interface ConnectDriver {
  /** The page's state (`data-step` of its body). */
  step(h: Host): Promise<string>;
  waitStep(h: Host, want: string, ms?: number): Promise<unknown>;
  /** The numbered step marked current, or '' when the list is hidden. */
  progress(h: Host): Promise<string>;
  statusText(h: Host): Promise<string>;
  waitStatus(h: Host, text: string, ms?: number): Promise<unknown>;
  /** Raises the editor of `h` above the others. */
  raise(h: Host): Promise<number>;
  /** Clicks the element that `find` (an expression over `document`) names, scrolled into view, with the real pointer. */
  click(h: Host, find: string): Promise<void>;
  /** Clicks the field `find` names and types `text` into it. */
  type(h: Host, find: string, text: string): Promise<void>;
  shot(h: Host, name: string): Promise<void>;
}

/** An expression for the button, summary or link whose text is `text`, within the element `within` names. */
export const buttonNamed = (text: string, within = 'document'): string =>
  `[...${within}.querySelectorAll('button, summary, a')].find((b) => b.textContent === ${JSON.stringify(text)})`;

/** An expression for the input or text area that the label `text` names. */
export const fieldNamed = (text: string): string =>
  `[...document.querySelectorAll('label.field')].find((l) => l.querySelector('.label')?.textContent === ${JSON.stringify(text)})?.control`;

export function connectDriver(testDesktop: TestDesktop): ConnectDriver {
  const step = (h: Host) => h.evaluate<string>('editor', `return document.getElementById('connect-pair')?.dataset.step ?? '';`);
  const statusText = (h: Host) => h.evaluate<string>('editor', `return document.getElementById('connect-status')?.textContent ?? '';`);
  const raise = async (h: Host) => {
    const xid = (await h.window('editor'))!.xid!;
    await testDesktop.desktop.x('xdotool', 'windowactivate', '--sync', String(xid)).catch(() => '');
    return xid;
  };
  const click = async (h: Host, find: string) => {
    const xid = await raise(h);
    const box = await waitFor('the element to click', () =>
      h.evaluate<{ x: number; y: number; width: number; height: number } | null>(
        'editor',
        `const e = (${find}); if (!e || e.disabled || !e.getClientRects().length) return null; e.scrollIntoView({ block: 'center' });
         const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`,
      ).catch(() => null),
    );
    const w = testDesktop.desktop.geometry(xid);
    await testDesktop.desktop.x('xdotool', 'mousemove', String(Math.round(w.x + box.x + box.width / 2)), String(Math.round(w.y + box.y + box.height / 2)), 'click', '1');
  };
  return {
    step,
    waitStep: (h, want, ms = 30_000) => waitFor(`step ${want}`, async () => ((await step(h).catch(() => '')) === want ? true : undefined), ms),
    progress: (h) => h.evaluate<string>('editor', `const s = document.getElementById('connect-steps'); return s && !s.hidden ? s.querySelector('[aria-current="step"] span:last-child')?.textContent ?? '' : '';`),
    statusText,
    waitStatus: (h, text, ms = 30_000) =>
      waitFor(`the status "${text}"`, async () => ((await statusText(h).catch(() => '')) === text ? true : undefined), ms).catch(async (e: unknown) => {
        throw new Error(`${String(e)}; the page says "${await statusText(h).catch(() => '?')}"`);
      }),
    raise,
    click,
    async type(h, find, text) {
      await click(h, find);
      await waitFor('the field focused', () => h.evaluate<boolean>('editor', `return document.activeElement === (${find});`));
      await testDesktop.desktop.x('xdotool', 'type', '--delay', '8', text);
      await waitFor(`"${text}" typed`, () => h.evaluate<boolean>('editor', `return (${find}).value === ${JSON.stringify(text)};`), 5000).catch(async (e: unknown) => {
        throw new Error(`${String(e)}; the field holds "${await h.evaluate<string>('editor', `return (${find}).value;`).catch(() => '?')}"`);
      });
    },
    async shot(h, name) {
      await raise(h);
      // The raised window has drawn once its page answers after the raise.
      await h.evaluate('editor', 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
      testDesktop.shot(`connect-${name}`);
    },
  };
}
