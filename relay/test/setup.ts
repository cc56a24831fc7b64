import { afterAll, beforeAll } from 'vitest';
import { AuthFixture } from './auth-fixture';
import { appOrigin, Person } from './client';
import { startRelay, type Relay, type RelayOptions } from './harness';

export interface World {
  auth: AuthFixture;
  relay: Relay;
  person(name: string): Person;
}

// One auth fixture and one relay for a test file.
export function useRelay(options: Partial<RelayOptions> = {}): World {
  const world = {} as World;
  beforeAll(async () => {
    world.auth = await AuthFixture.start();
    world.relay = await startRelay({ supabaseUrl: world.auth.url, origins: `https://other.example ${appOrigin}`, ...options });
    world.person = (name) => new Person(world.auth, `${name}.${Math.random().toString(36).slice(2, 8)}@example.com`);
  });
  afterAll(async () => {
    await world.relay?.stop();
    await world.auth?.stop();
  });
  return world;
}
