import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// The pages are built into build/pages; the host turns that folder into its
// compiled-in asset table, so every file name here ends up in the program.
const root = resolve(__dirname, 'pages');

export default defineConfig({
  root,
  base: '/',
  resolve: {
    // three.js from its modules rather than its one-file build, so that the
    // WebGL renderer and its shaders can stay out of the pages' first load
    // (the software tier never needs them).
    alias: [{ find: /^three$/, replacement: resolve(__dirname, 'node_modules/three/src/Three.js') }],
  },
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
          // The WebGL renderer goes wherever its only importer, the GPU tier, goes.
          if (id.includes('node_modules/three/src/renderers/')) return undefined;
          if (id.includes('node_modules/three/')) return 'three';
          return undefined;
        },
      },
    },
  },
  server: { port: 5317, strictPort: true },
});
