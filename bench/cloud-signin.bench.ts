// E-mail sign-in against the auth stand-in on loopback, in headless Chromium:
// from the "Send code" press to signed in (code request, the mailed code
// typed at once, verification, the session stored), and from the "Sign in"
// press alone. Beside them, one plain request to the stand-in from the same
// page, the floor any sign-in step stands on.
import { BLANK_PATH, closeHarness, openPage } from '../tests/harness';
import { startAuthStandIn } from '../tools/auth-standin';
import { median, percentile, report } from './report';

const ROUNDS = 30;
const auth = await startAuthStandIn({ otpIntervalSec: 0 });
try {
  const service = JSON.stringify({ relay: 'http://127.0.0.1:9', auth: auth.origin, key: auth.key, label: 'Bench' });
  const h = await openPage(BLANK_PATH, { bridge: false, storage: { 'nibbo.cloud.service': service } });
  await h.load('pages/cloud/index.ts');
  const samples = (await h.page.evaluate(
    async ({ rounds, origin, key }) => {
      const m = (globalThis as unknown as { __mods: Record<string, typeof import('../pages/cloud/index')> }).__mods['pages/cloud/index.ts']!;
      const account = new m.CloudAccount({ service: m.loadEffectiveService({ ...m.RELEASE_CLOUD_BUILD, loopback: true }, localStorage) });
      const whole: number[] = [];
      const verify: number[] = [];
      const floor: number[] = [];
      for (let i = 0; i < rounds + 3; i++) {
        const email = `bench${i}@example.test`;
        const t0 = performance.now();
        await account.requestEmailCode(email);
        const mail = (await (await fetch(`${origin}/__standin/mail?to=${email}`)).json()) as { mail: { code: string }[] };
        const t1 = performance.now();
        await account.signInWithEmailCode(email, mail.mail.at(-1)!.code);
        const t2 = performance.now();
        if (localStorage.getItem('nibbo.cloud.session') === null) throw new Error('not signed in');
        const f0 = performance.now();
        await fetch(`${origin}/auth/v1/settings`, { headers: { apikey: key }, cache: 'no-store' });
        const f1 = performance.now();
        if (i < 3) continue; // warm-up
        whole.push(t2 - t0);
        verify.push(t2 - t1);
        floor.push(f1 - f0);
      }
      return { whole, verify, floor };
    },
    { rounds: ROUNDS, origin: auth.origin, key: auth.key },
  )) as { whole: number[]; verify: number[]; floor: number[] };
  await h.close();
  report('cloud-email-signin-median', median(samples.whole), 'ms', 300);
  report('cloud-email-signin-p95', percentile(samples.whole, 95), 'ms', 300);
  report('cloud-email-verify-median', median(samples.verify), 'ms', 300);
  report('cloud-auth-request-floor-median', median(samples.floor), 'ms', 300);
} finally {
  await closeHarness();
  await auth.close();
}
