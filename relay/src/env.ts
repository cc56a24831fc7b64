// The relay's settings, as every part of it reads them. The Worker's full
// environment, with the Durable Object bindings, is declared in worker.ts,
// the one module that routes to the objects.
export interface Settings {
  SUPABASE_URL: string;
  APP_ORIGINS: string;
  RATE_LIMIT_PER_MINUTE?: string;
  // Frames per legacy room side and minute (120 unless set).
  ROOM_FRAMES_PER_MINUTE?: string;
  TICKET_SECONDS?: string;
  // The key that signs socket tickets (at least 32 characters); optional.
  TICKET_SECRET?: string;
}
