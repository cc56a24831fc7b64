import { defineConfig } from 'vitest/config';

// Three layers: logic in Node ("unit"), built pages in headless Chromium
// ("browser", needs `make pages`), and the real host under Xvfb ("host",
// needs `make build-test`). Files choose their layer by name.
export default defineConfig({
  test: {
    projects: [
      {
        test: {
          name: 'unit',
          environment: 'node',
          include: ['pages/**/*.test.ts', 'protocol/**/*.test.ts', 'tools/**/*.test.ts', 'tests/unit/**/*.test.ts'],
          exclude: ['**/*.browser.test.ts', '**/*.host.test.ts', 'node_modules/**'],
        },
      },
      {
        test: {
          name: 'browser',
          environment: 'node',
          include: ['pages/**/*.browser.test.ts', 'tests/browser/**/*.browser.test.ts'],
          testTimeout: 60_000,
          hookTimeout: 60_000,
          fileParallelism: true,
          // A poll ends as soon as its condition holds; its time limit only has
          // to outlast a slow, busy machine.
          expect: { poll: { timeout: 10_000 } },
        },
      },
      {
        test: {
          name: 'host',
          environment: 'node',
          include: ['tests/host/**/*.host.test.ts'],
          testTimeout: 120_000,
          hookTimeout: 120_000,
          fileParallelism: false,
          expect: { poll: { timeout: 10_000 } },
        },
      },
      {
        // Two owners' programs on two desktops against the relay, under faults.
        test: {
          name: 'pair',
          environment: 'node',
          include: ['tests/pair/**/*.pair.test.ts'],
          testTimeout: 300_000,
          hookTimeout: 120_000,
          fileParallelism: false,
          expect: { poll: { timeout: 30_000 } },
        },
      },
    ],
  },
});
