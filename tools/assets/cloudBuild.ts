// The cloud build settings written into each page (<meta name="pomu-cloud-build">):
// the service domains, whether loopback services count, and the default
// service. The default service is checked by the pages' own rules here, so a
// build never carries one the pages would ignore.
import { CLOUD_BUILD_PLACEHOLDER, validateSettings, type CloudBuild } from '../../pages/cloud';

export interface CloudBuildSettings {
  workersDomain: string;
  supabaseDomain: string;
  loopback: boolean;
  /** The default service's origins and key; all empty for a build without one. */
  defaultRelay: string;
  defaultAuth: string;
  defaultKey: string;
}

export const DEFAULT_SERVICE_LABEL = 'Tandrel service';

/** The JSON the pages read; throws when the default service is half given or breaks the rules. */
export function cloudBuildJson(s: CloudBuildSettings): string {
  const given = [s.defaultRelay, s.defaultAuth, s.defaultKey].filter((v) => v !== '').length;
  if (given !== 0 && given !== 3) throw new Error('the default service needs its relay, auth and key, or none of them');
  const rules: CloudBuild = { workersDomain: s.workersDomain, supabaseDomain: s.supabaseDomain, loopback: s.loopback, bundled: null };
  const service =
    given === 3
      ? validateSettings({ relay: s.defaultRelay, auth: s.defaultAuth, key: s.defaultKey, label: DEFAULT_SERVICE_LABEL }, rules)
      : null;
  return JSON.stringify({ workersDomain: s.workersDomain, supabaseDomain: s.supabaseDomain, loopback: s.loopback, service });
}

const attr = (text: string): string => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** `html` with every placeholder replaced by the settings, escaped for an attribute value. */
export function fillCloudBuild(html: string, json: string): string {
  return html.split(CLOUD_BUILD_PLACEHOLDER).join(attr(json));
}
