import { describe, expect, it } from 'vitest';
import { parseCloudBuild } from '../../pages/cloud';
import { cloudBuildJson, fillCloudBuild, type CloudBuildSettings } from './cloudBuild';

const base: CloudBuildSettings = {
  workersDomain: 'workers.dev',
  supabaseDomain: 'supabase.co',
  loopback: false,
  defaultRelay: '',
  defaultAuth: '',
  defaultKey: '',
};
const withDefault = {
  ...base,
  defaultRelay: 'https://tandrel.example.workers.dev',
  defaultAuth: 'https://tandrelproject.supabase.co',
  defaultKey: 'sb_publishable_AbCdEfGhIjKlMnOpQrStUv_12345678',
};

describe('cloud build settings in the pages', () => {
  it('reach the page intact through the meta attribute', () => {
    const html = '<meta name="pomu-cloud-build" content="__POMU_CLOUD_BUILD__" />';
    const filled = fillCloudBuild(html, cloudBuildJson({ ...withDefault, loopback: true }));
    expect(filled).not.toContain('__POMU_CLOUD_BUILD__');
    const content = /content="([^"]*)"/.exec(filled)![1]!.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
    expect(parseCloudBuild(content)).toEqual({
      workersDomain: 'workers.dev',
      supabaseDomain: 'supabase.co',
      loopback: true,
      bundled: { relay: withDefault.defaultRelay, auth: withDefault.defaultAuth, key: withDefault.defaultKey, label: 'Tandrel service' },
    });
    expect(parseCloudBuild(cloudBuildJson(base)).bundled).toBeNull();
  });

  it('refuse a default service the pages would ignore', () => {
    expect(() => cloudBuildJson({ ...withDefault, defaultKey: '' })).toThrow(/relay, auth and key/);
    expect(() => cloudBuildJson({ ...withDefault, defaultRelay: 'http://127.0.0.1:8787' })).toThrow(/Cloudflare Worker/);
    // A test build takes a loopback default service.
    expect(() => cloudBuildJson({ ...withDefault, loopback: true, defaultRelay: 'http://127.0.0.1:8787' })).not.toThrow();
  });
});
