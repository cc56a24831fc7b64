// The page element builder. Text always goes in as text: there is no way to
// hand it markup (innerHTML, outerHTML and srcdoc are refused), and addresses
// are limited to the web, blobs and the app's own pages.

export const APP_ORIGIN = 'nibbo://app';

/** A child of `el`: nodes and text are appended; null, undefined and false are skipped. */
export type ElChild = Node | string | number | null | undefined | false;

type Listener = (event: Event) => void;

/**
 * Attributes of `el`. Anything not named here is assigned as a property of the
 * element, or set as an attribute when the element has no such property.
 */
export interface ElAttributes {
  class?: string | null;
  text?: string | number | null;
  style?: string | Partial<CSSStyleDeclaration> | null;
  [name: string]: unknown;
}

const REFUSED = new Set(['innerhtml', 'outerhtml', 'srcdoc', 'insertadjacenthtml', 'sethtmlunsafe']);
const ADDRESSES = new Set(['href', 'src', 'action', 'formaction', 'poster', 'xlink:href', 'cite', 'data', 'codebase', 'ping']);

/** True for http(s), blob and the app's own addresses; relative ones resolve against the page. */
export function isSafeAddress(value: unknown): boolean {
  if (typeof value !== 'string') return false;
  let url: URL;
  try {
    const base = typeof document !== 'undefined' ? document.baseURI : APP_ORIGIN + '/';
    url = new URL(value, base);
  } catch {
    return false;
  }
  if (url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'blob:') return true;
  return url.protocol === 'nibbo:' && url.host === 'app';
}

function setAttribute(node: HTMLElement, name: string, value: unknown): void {
  const lower = name.toLowerCase();
  if (lower.startsWith('on')) {
    if (typeof value === 'function') node.addEventListener(name.slice(2).toLowerCase(), value as Listener);
    return;
  }
  if (name === 'class') {
    node.className = String(value);
    return;
  }
  if (name === 'text') {
    node.textContent = String(value);
    return;
  }
  if (name === 'style') {
    if (typeof value === 'string') node.style.cssText = value;
    else if (typeof value === 'object') Object.assign(node.style, value);
    return;
  }
  if (REFUSED.has(lower) || lower === 'srcset') return;
  if (ADDRESSES.has(lower) && !isSafeAddress(value)) return;
  if (lower.startsWith('data-')) {
    node.setAttribute(name, String(value));
    return;
  }
  // A name the element has no property for (aria-label, maxlength, role on
  // older engines) would be lost as a property: it becomes an attribute.
  if (!(name in node)) {
    // ARIA states are the words "true" and "false"; other boolean attributes are there or not.
    if (typeof value === 'boolean' && !lower.startsWith('aria-')) {
      if (value) node.setAttribute(name, '');
      return;
    }
    node.setAttribute(name, String(value));
    return;
  }
  (node as unknown as Record<string, unknown>)[name] = value;
}

/**
 * Creates `tag` with the given attributes (null or undefined ones skipped) and
 * children (lists flattened one level).
 */
export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attributes?: ElAttributes | null,
  ...children: (ElChild | readonly ElChild[])[]
): HTMLElementTagNameMap[K];
export function el(tag: string, attributes?: ElAttributes | null, ...children: (ElChild | readonly ElChild[])[]): HTMLElement;
export function el(tag: string, attributes?: ElAttributes | null, ...children: (ElChild | readonly ElChild[])[]): HTMLElement {
  const node = document.createElement(tag);
  if (attributes) {
    for (const [name, value] of Object.entries(attributes)) {
      if (value === null || value === undefined) continue;
      setAttribute(node, name, value);
    }
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(typeof child === 'number' ? String(child) : child);
  }
  return node;
}
