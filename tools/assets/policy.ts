// The content security policy of every served HTML page. Built once, when the
// asset table is generated, from the script hashes and the outside hosts the
// build was configured with.

export interface PolicySettings {
  /** 'sha256-…' sources, one per script file. */
  scriptHashes: string[];
  /** Cloudflare Workers default domain, e.g. "workers.dev". */
  workersDomain: string;
  /** Hosted Supabase project domain, e.g. "supabase.co". */
  supabaseDomain: string;
  forecastHost: string;
  geocodingHost: string;
  /** Further connect sources (test builds add loopback origins). */
  connectExtra: string[];
}

const hostPattern = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$/;

function checkHost(what: string, host: string): string {
  if (!hostPattern.test(host)) throw new Error(`${what} is not a host name: ${JSON.stringify(host)}`);
  return host;
}

/** The policy text: directives in their fixed order, separated by "; ". */
export function buildPolicy(s: PolicySettings): string {
  const workers = checkHost('workers domain', s.workersDomain);
  const supabase = checkHost('supabase domain', s.supabaseDomain);
  const connect = [
    "'self'",
    `https://*.${workers}`,
    `wss://*.${workers}`,
    `https://*.${supabase}`,
    `https://${checkHost('forecast host', s.forecastHost)}`,
    `https://${checkHost('geocoding host', s.geocodingHost)}`,
    ...s.connectExtra,
  ];
  const directives: [string, string[]][] = [
    ['default-src', ["'self'"]],
    ['script-src', ["'self'", ...s.scriptHashes]],
    ['style-src', ["'self'", "'unsafe-inline'"]],
    ['img-src', ["'self'", 'data:']],
    ['font-src', ["'self'"]],
    ['connect-src', connect],
    ['object-src', ["'none'"]],
    ['base-uri', ["'none'"]],
    ['form-action', ["'none'"]],
    ['frame-src', ["'none'"]],
    ['worker-src', ["'none'"]],
  ];
  return directives.map(([name, sources]) => `${name} ${sources.join(' ')}`).join('; ');
}
