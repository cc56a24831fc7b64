// A signing key and its published key set on a loopback port: enough of the
// auth service for the relay's token checks.
import { createServer, type Server } from 'node:http';
import { exportJWK, generateKeyPair, SignJWT, type CryptoKey, type JWK } from 'jose';

export interface TokenClaims {
  sub: string;
  email?: string;
  aal?: 'aal1' | 'aal2';
  amr?: { method: string; timestamp: number }[];
  expiresIn?: number;
  iss?: string;
  aud?: string;
  alg?: 'ES256' | 'RS256';
  // Sign with a key the key set does not publish.
  foreign?: boolean;
  kid?: string;
}

interface Key {
  kid: string;
  alg: 'ES256' | 'RS256';
  privateKey: CryptoKey;
  jwk: JWK;
}

async function makeKey(alg: 'ES256' | 'RS256', kid: string): Promise<Key> {
  const { privateKey, publicKey } = await generateKeyPair(alg, { extractable: true });
  const jwk = { ...(await exportJWK(publicKey)), kid, alg, use: 'sig' };
  return { kid, alg, privateKey, jwk };
}

export class AuthFixture {
  url = '';
  jwksRequests = 0;
  private server: Server | null = null;
  private keys: Key[] = [];
  private foreign: Key | null = null;

  static async start(): Promise<AuthFixture> {
    const f = new AuthFixture();
    f.keys = [await makeKey('ES256', 'es-1'), await makeKey('RS256', 'rs-1')];
    f.foreign = await makeKey('ES256', 'es-1');
    f.server = createServer((req, res) => {
      if (req.url === '/auth/v1/.well-known/jwks.json') {
        f.jwksRequests++;
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ keys: f.keys.map((k) => k.jwk) }));
        return;
      }
      res.writeHead(404).end();
    });
    await new Promise<void>((resolve) => f.server!.listen(0, '127.0.0.1', resolve));
    const addr = f.server.address();
    if (typeof addr !== 'object' || !addr) throw new Error('no address');
    f.url = `http://127.0.0.1:${addr.port}`;
    return f;
  }

  // A new key that the relay has not seen yet: its tokens need a key-set refresh.
  async rotate(kid: string): Promise<void> {
    this.keys.push(await makeKey('ES256', kid));
  }

  async token(c: TokenClaims): Promise<string> {
    const key = c.foreign ? this.foreign! : (this.keys.find((k) => k.kid === c.kid) ?? this.keys.find((k) => k.alg === (c.alg ?? 'ES256'))!);
    const now = Math.floor(Date.now() / 1000);
    const claims: Record<string, unknown> = {
      email: c.email,
      aal: c.aal ?? 'aal1',
      amr: c.amr ?? [{ method: 'otp', timestamp: now - 60 }],
      role: 'authenticated',
    };
    return new SignJWT(claims)
      .setProtectedHeader({ alg: key.alg, kid: key.kid, typ: 'JWT' })
      .setSubject(c.sub)
      .setIssuer(c.iss ?? `${this.url}/auth/v1`)
      .setAudience(c.aud ?? 'authenticated')
      .setIssuedAt(now - 10)
      .setExpirationTime(now + (c.expiresIn ?? 3600))
      .sign(key.privateKey);
  }

  async stop(): Promise<void> {
    await new Promise<void>((resolve) => this.server?.close(() => resolve()) ?? resolve());
  }
}
