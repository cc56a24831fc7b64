// The cloud sealing operations and pairing, in headless Chromium:
// - sealing and opening a 1 KB record (one HKDF key, a fresh IV per seal),
//   timed inside the page;
// - two accounts pairing end to end over loopback, each in a browser profile
//   of its own, against the relay straight in workerd and the auth stand-in:
//   from the invitation to the partner's first computer trusted with the root.
import { startWorkerd } from '../relay/test/workerd';
import type { Relay } from '../relay/test/harness';
import { inPage, openComputer } from '../pages/cloud/testing/browserComputers';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../tests/harness';
import { startAuthStandIn } from '../tools/auth-standin';
import { median, report } from './report';

const SEAL_ROUNDS = 40;
const PAIR_ROUNDS = 7;

type Mods = { __mods: Record<string, typeof import('../pages/cloud/index')> };

const auth = await startAuthStandIn({ otpIntervalSec: 0 });
let relay: Relay | null = null;
try {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load('pages/cloud/index.ts');
  const seal = (await h.page.evaluate(async (rounds) => {
    const m = (globalThis as unknown as Mods).__mods['pages/cloud/index.ts']!;
    const context = ['record', crypto.randomUUID(), crypto.randomUUID(), crypto.randomUUID(), 'event'];
    const key = await m.deriveKey(crypto.getRandomValues(new Uint8Array(32)), context);
    const record = { at: Date.now(), message: { k: 'note', t: 'x'.repeat(1000) } };
    // The page's clock counts in 0.1 ms steps: each sample is a batch, divided.
    const batch = 20;
    const times: number[] = [];
    for (let i = 0; i < rounds + 2; i++) {
      const t0 = performance.now();
      for (let j = 0; j < batch; j++) {
        const sealed = await m.sealRecord(key, record, context);
        const opened = await m.openRecord(key, sealed, context);
        if ((opened.message as { t: string }).t.length !== 1000) throw new Error('opened something else');
      }
      const t1 = performance.now();
      if (i >= 2) times.push((t1 - t0) / batch);
    }
    return times;
  }, SEAL_ROUNDS)) as number[];
  report('cloud-seal-open-1k-median', median(seal), 'ms', 0.3);

  const started = await startWorkerd({ supabaseUrl: auth.origin, origins: h.origin });
  relay = started;
  const service = async () => JSON.stringify({ relay: started.url, auth: auth.origin, key: auth.key, label: 'Bench' });
  const computer = (email: string): Promise<PageHandle> => openComputer(service, auth.signIn(email), email);
  const run = inPage;

  const pairing: number[] = [];
  for (let round = 0; round < PAIR_ROUNDS + 1; round++) {
    const bEmail = `bench-b${round}.${Date.now()}@example.test`;
    const a = await computer(`bench-a${round}.${Date.now()}@example.test`);
    const b = await computer(bEmail);
    const t0 = performance.now();
    await run(a, 'await devices.sendConnectionRequest(arg);', bEmail);
    await run(b, 'const st = await devices.connectionState(); await devices.acceptConnectionRequest(st.remote.incoming[0].id);');
    await run(a, 'await devices.refreshConnection();');
    const trusted = await run<boolean>(b, 'await devices.refreshConnection(); return (await devices.profile()).trusted;');
    const t1 = performance.now();
    if (!trusted) throw new Error('the partner was not approved');
    if (round > 0) pairing.push(t1 - t0);
    await a.close();
    await b.close();
  }
  report('cloud-pairing-median', Math.round(median(pairing)), 'ms', 1000);
  await h.close();
} finally {
  await closeHarness();
  await relay?.stop();
  await auth.close();
}
