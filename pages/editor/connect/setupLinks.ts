// The service set-up pages: in the desktop program the host opens them in
// the default browser; in a plain browser they open in a new tab.
import { hostBridge } from '../../shared';

export type SetupPage = 'supabase' | 'google' | 'cloudflare' | 'worker-guide';

const WEB_PAGES: Readonly<Record<SetupPage, string>> = {
  supabase: 'https://supabase.com/dashboard/projects',
  google: 'https://console.cloud.google.com/auth/clients',
  cloudflare: 'https://dash.cloudflare.com/',
  'worker-guide': 'https://developers.cloudflare.com/workers/wrangler/install-and-update/',
};

/** Opens `page`; rejects with the host's own text when it could not. */
export async function openSetupPage(page: SetupPage, win: Window = window): Promise<void> {
  const bridge = hostBridge();
  if (bridge) {
    await bridge.invoke('open_setup_url', { page });
    return;
  }
  win.open(WEB_PAGES[page], '_blank', 'noopener');
}
