import type { IndexObject } from './index-object';
import type { PairObject } from './pair';
import type { RoomObject } from './room';

export interface Env {
  SUPABASE_URL: string;
  APP_ORIGINS: string;
  RATE_LIMIT_PER_MINUTE?: string;
  TICKET_SECONDS?: string;
  PAIRS: DurableObjectNamespace<PairObject>;
  INDEX: DurableObjectNamespace<IndexObject>;
  ROOMS: DurableObjectNamespace<RoomObject>;
}
