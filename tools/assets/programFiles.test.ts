import { describe, expect, it } from 'vitest';
import { programFiles } from './programFiles';

const html = (...paths: string[]): string =>
  `<html><head>${paths.map((p) => (p.endsWith('.css') ? `<link rel="stylesheet" href="${p}">` : `<script type="module" src="${p}"></script>`)).join('')}</head></html>`;

describe('programFiles', () => {
  it('leaves out the development view and the scripts only it names', () => {
    const files = [
      { path: '/index.html', text: html('/assets/index-A.js', '/assets/three-B.js', '/assets/main-C.css') },
      { path: '/dev.html', text: html('/assets/dev-D.js', '/assets/three-B.js', '/assets/lazy-E.js', '/assets/dev-F.css') },
      { path: '/assets/index-A.js', text: 'import("./lazy-E.js")' },
      { path: '/assets/three-B.js', text: '' },
      { path: '/assets/main-C.css', text: '' },
      { path: '/assets/dev-D.js', text: 'import "./three-B.js"' },
      { path: '/assets/lazy-E.js', text: '' },
      { path: '/assets/dev-F.css', text: '' },
      { path: '/pet-still.png', text: '' },
    ];
    expect(programFiles(files).map((f) => f.path)).toEqual([
      '/index.html',
      '/assets/index-A.js',
      '/assets/three-B.js',
      '/assets/main-C.css',
      // Named by a kept script as well, so it stays.
      '/assets/lazy-E.js',
      '/pet-still.png',
    ]);
  });

  it('changes nothing without a development page', () => {
    const files = [{ path: '/index.html', text: html('/assets/a.js') }, { path: '/assets/a.js', text: '' }];
    expect(programFiles(files)).toEqual(files);
  });
});
