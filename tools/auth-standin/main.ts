// Runs the auth stand-in on loopback until stopped:
//   npx tsx tools/auth-standin/main.ts [--port N] [--key K] [--allow-redirect URL]… [--otp-interval S] [--google-email E] [--state-dir D] [--ready-file F]
// Prints "auth http://127.0.0.1:PORT" and "auth key KEY", then one line per mailed code.
import { writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { startAuthStandIn } from './server';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '0' },
    key: { type: 'string' },
    'allow-redirect': { type: 'string', multiple: true },
    'otp-interval': { type: 'string' },
    'google-email': { type: 'string' },
    'ready-file': { type: 'string' },
    'state-dir': { type: 'string' },
  },
});

const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`bad --port ${values.port}`);
const s = await startAuthStandIn({
  port,
  ...(values.key ? { key: values.key } : {}),
  ...(values['otp-interval'] ? { otpIntervalSec: Number(values['otp-interval']) } : {}),
  ...(values['state-dir'] ? { stateDir: values['state-dir'] } : {}),
  ...(values['allow-redirect'] ? { allowRedirects: ['http://127.0.0.1:5318/nibbo-auth/*', ...values['allow-redirect']] } : {}),
});
if (values['google-email']) s.googleAccount = { email: values['google-email'] };

const push = s.mailbox.push.bind(s.mailbox);
s.mailbox.push = (...mails) => {
  for (const m of mails) console.log(`auth mail to ${m.to}: code ${m.code}`);
  return push(...mails);
};

console.log(`auth ${s.origin}`);
console.log(`auth key ${s.key}`);
if (values['ready-file']) writeFileSync(values['ready-file'], JSON.stringify({ origin: s.origin, key: s.key }) + '\n');

const stop = (): void => void s.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
