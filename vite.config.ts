import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// The pages are built into build/pages; the host turns that folder into its
// compiled-in asset table, so every file name here ends up in the program.
const root = resolve(__dirname, 'pages');

export default defineConfig({
  root,
  base: '/',
  publicDir: resolve(root, 'public'),
  build: {
    outDir: resolve(__dirname, 'build/pages'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: true },
    rollupOptions: {
      input: {
        index: resolve(root, 'index.html'),
        editor: resolve(root, 'editor.html'),
        'auth-callback': resolve(root, 'auth-callback.html'),
        dev: resolve(root, 'dev.html'),
      },
      output: {
        manualChunks(id: string) {
          if (id.includes('node_modules/three/')) return 'three';
          return undefined;
        },
      },
    },
  },
  server: { port: 5317, strictPort: true },
});
