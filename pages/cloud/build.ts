// What the program build fixes about cloud services: the two domains service
// origins must live under, whether loopback services count (test builds), and
// the default service. The asset generator writes these into each page's
// <meta name="pomu-cloud-build"> from the same build settings as the pages'
// connect sources, so the rules and the policy never disagree. A page build
// served any other way keeps the release rules and carries no default service.

export interface CloudBuild {
  /** Cloudflare Workers default domain, without a leading dot. */
  workersDomain: string;
  /** Hosted Supabase project domain, without a leading dot. */
  supabaseDomain: string;
  /** Test builds: http services on 127.0.0.1 or localhost (any port) count as well. */
  loopback: boolean;
  /** The default service record as built in (validated like any other), or null. */
  bundled: unknown;
}

export const RELEASE_CLOUD_BUILD: Readonly<CloudBuild> = {
  workersDomain: 'workers.dev',
  supabaseDomain: 'supabase.co',
  loopback: false,
  bundled: null,
};

export const CLOUD_BUILD_META = 'pomu-cloud-build';
export const CLOUD_BUILD_PLACEHOLDER = '__POMU_CLOUD_BUILD__';

const domainPattern = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$/;

/** The build settings in `text` (the meta tag's JSON), release values for anything missing or odd. */
export function parseCloudBuild(text: string | null | undefined): CloudBuild {
  let raw: unknown = null;
  try {
    raw = text && text !== CLOUD_BUILD_PLACEHOLDER ? JSON.parse(text) : null;
  } catch {
    raw = null;
  }
  const o = raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const domain = (v: unknown, fallback: string) => (typeof v === 'string' && domainPattern.test(v) ? v : fallback);
  return {
    workersDomain: domain(o.workersDomain, RELEASE_CLOUD_BUILD.workersDomain),
    supabaseDomain: domain(o.supabaseDomain, RELEASE_CLOUD_BUILD.supabaseDomain),
    loopback: o.loopback === true,
    bundled: o.service ?? null,
  };
}

/** The settings of the page this runs in. */
export function pageCloudBuild(doc: Document | null = globalThis.document ?? null): CloudBuild {
  const meta = doc?.querySelector(`meta[name="${CLOUD_BUILD_META}"]`);
  return parseCloudBuild(meta?.getAttribute('content'));
}
