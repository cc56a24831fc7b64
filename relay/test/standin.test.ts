// The relay with the project's auth stand-in as its sign-in service: the
// tokens a real sign-in hands out pass, and its authenticator step counts.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin/server';
import { call, newDevice } from './client';
import { startRelay, type Relay } from './harness';

let auth: AuthStandIn;
let relay: Relay;

beforeAll(async () => {
  auth = await startAuthStandIn({});
  relay = await startRelay({ supabaseUrl: auth.origin, origins: 'nibbo://app' });
});
afterAll(async () => {
  await relay?.stop();
  await auth?.close();
});

it('takes the stand-in’s tokens and its authenticator check', async () => {
  const plain = auth.signIn('ada@example.com').access_token;
  const device = newDevice();
  const pair = crypto.randomUUID();
  expect((await call(relay.url, 'create', { pair, publicKey: device.publicKey }, { token: plain, device })).status).toBe(200);
  const st = await call(relay.url, 'status', {}, { token: plain, device });
  expect(st.body).toMatchObject({ pair, role: 'a', deviceState: 'trusted' });
  expect((await call(relay.url, 'purge', {}, { token: plain, device })).body.error).toBe('recent_mfa_required');
  const verified = auth.signIn('ada@example.com', { aal2: true }).access_token;
  expect((await call(relay.url, 'purge', {}, { token: verified, device })).status).toBe(200);
  const forged = auth.signToken({}, { unpublished: true });
  expect((await call(relay.url, 'status', {}, { token: forged })).body.error).toBe('sign_in_required');
});
