import { defineConfig } from 'vitest/config';

// The relay's tests run the Worker in workerd and talk to it over loopback
// HTTP and WebSocket, as the program does.
export default defineConfig({
  test: {
    include: ['test/**/*.test.ts'],
    environment: 'node',
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
