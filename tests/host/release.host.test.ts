// The release program (build/pomu): the exact policy, no test channel, and it
// starts and shows the pet on a desktop by itself.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { newProfile, profileEnv } from './host';
import { useTestDesktop } from './testDesktop';

const release = fileURLToPath(new URL('../../build/pomu', import.meta.url));

const { desktop } = useTestDesktop();

describe('release build', () => {
  it('carries the exact policy and nothing of the test channel', () => {
    const image = readFileSync(release).toString('latin1');
    const start = image.indexOf("default-src 'self'; script-src 'self' 'sha256-");
    expect(start).toBeGreaterThan(0);
    const policy = image.slice(start, image.indexOf("worker-src 'none'", start) + "worker-src 'none'".length);
    const rest = policy.replace(/script-src 'self'( 'sha256-[A-Za-z0-9+/=]+')+;/, 'script-src HASHES;');
    expect(rest).toBe(
      "default-src 'self'; script-src HASHES; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
        "font-src 'self'; connect-src 'self' https://*.workers.dev wss://*.workers.dev https://*.supabase.co " +
        'https://api.open-meteo.com https://geocoding-api.open-meteo.com; ' +
        "object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'; worker-src 'none'",
    );
    for (const marker of ['POMU_TEST_CONTROL', 'slow_workers', 'pomu-test:', '127.0.0.1:*', 'localhost:5317']) {
      expect(image.includes(marker), marker).toBe(false);
    }
  });

  it('starts, shows the pet window and ends on a terminate signal with 0', async () => {
    const env = profileEnv(newProfile(), desktop);
    delete env.POMU_TEST_CONTROL;
    const proc = spawn(release, [], { env, stdio: 'ignore' });
    const exited = new Promise<number | null>((r) => proc.on('exit', (code) => r(code)));
    try {
      await waitFor('pet window', async () =>
        (await desktop.x('xdotool', 'search', '--onlyvisible', '--name', '^Pomu$').catch(() => '')).trim(),
      );
    } finally {
      proc.kill('SIGTERM');
    }
    expect(await exited).toBe(0);
  });
});
