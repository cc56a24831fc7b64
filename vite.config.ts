import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// The pages are built into build/pages; the host turns that folder into its
// compiled-in asset table, so every file name here ends up in the program.
const root = resolve(__dirname, 'pages');

// three.js modules the pages use only through the WebGL renderer (its
// environment maps, render targets, shadow and depth materials, shader
// materials and GPU texture kinds).
const GPU_ONLY = [
  'extras/PMREMGenerator',
  'extras/TextureUtils',
  'cameras/CubeCamera',
  'cameras/ArrayCamera',
  'cameras/OrthographicCamera',
  'core/RenderTarget',
  'materials/ShaderMaterial',
  'materials/RawShaderMaterial',
  'materials/MeshDepthMaterial',
  'materials/MeshDistanceMaterial',
  'materials/MeshPhysicalMaterial',
  'textures/DepthTexture',
  'textures/DataArrayTexture',
  'textures/Data3DTexture',
  'textures/CubeTexture',
  'textures/DataTexture',
];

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
    // No preload links in the pages: the web engine does not take what a
    // modulepreload link fetched from the program's own scheme for the import
    // that follows, so every shared chunk was served and handled twice while
    // the pet page started. The imports themselves fetch what they need.
    modulePreload: { polyfill: true, resolveDependencies: (_file, deps, { hostType }) => (hostType === 'html' ? [] : deps) },
    rollupOptions: {
      input: {
        index: resolve(root, 'index.html'),
        editor: resolve(root, 'editor.html'),
        'auth-callback': resolve(root, 'auth-callback.html'),
        dev: resolve(root, 'dev.html'),
      },
      output: {
        manualChunks(id: string) {
          // The WebGL renderer, and the parts of three that only it uses, go
          // wherever their only importer, the GPU tier, goes: the software tier
          // never parses them.
          if (id.includes('node_modules/three/src/renderers/') || GPU_ONLY.some((m) => id.endsWith(`/three/src/${m}.js`))) return undefined;
          if (id.includes('node_modules/three/')) return 'three';
          return undefined;
        },
      },
    },
  },
  server: { port: 5317, strictPort: true },
});
