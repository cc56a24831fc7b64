// The service step of the Connect page: taking a partner's setup (a file or
// a pasted code), or one's own service typed in with the guide to preparing
// it; and the summary of the service on later steps, with sharing it.
import {
  DEFAULT_LABEL, LABEL_MAX, SETUP_MAX, copySetupCode, offerSetupFile, readSetupFile, useSetup,
  type CloudAccount, type EffectiveService,
} from '../../cloud';
import { el } from '../../shared';
import { attrs, button, group, uid } from '../controls';
import { field } from './fields';
import { CONNECT_FLAG, RESTORE_FLAG, setSessionFlag } from './flags';
import { openSetupPage, type SetupPage } from './setupLinks';
import type { ConnectUi } from './ui';

export interface ServiceContext {
  account: CloudAccount;
  ui: ConnectUi;
  /** Restoring from the cloud: the page comes back in that mode after the reload. */
  restoring: boolean;
  win: Window;
  /** Leaves the step (only offered while a service exists). */
  cancel: (() => void) | null;
}

const MSG_CHOOSE_SETUP = 'Choose a Pomu setup file or paste its setup code.';

/** After a save: the editor reloads on Connect (and on the cloud restore when restoring). */
function reloadOnConnect(c: ServiceContext): void {
  if (c.restoring) setSessionFlag(RESTORE_FLAG, c.win);
  setSessionFlag(CONNECT_FLAG, c.win);
  c.win.location.reload();
}

function linkButton(label: string, page: SetupPage, ui: ConnectUi): HTMLButtonElement {
  return button(label, () => openSetupPage(page).catch((e: unknown) => ui.fail(e)));
}

function partnerSetup(c: ServiceContext): HTMLElement {
  const fileId = uid('setup-file');
  const file = el('input', { id: fileId, type: 'file', accept: '.tandrel-setup,.json,application/json' });
  const codeId = uid('setup-code');
  const code = el('textarea', { id: codeId, maxLength: SETUP_MAX, rows: 3, placeholder: 'Or paste a Pomu setup code', spellcheck: false });
  attrs(code, { autocomplete: 'off' });
  // Choosing one way clears the other, so what is used is never in doubt.
  file.addEventListener('change', () => {
    if (file.files?.length) code.value = '';
  });
  code.addEventListener('input', () => {
    if (code.value) file.value = '';
  });
  const use = button('Use this setup', () => {
    const chosen = file.files?.[0];
    if (!chosen && !code.value.trim()) {
      c.ui.say(MSG_CHOOSE_SETUP, true);
      return;
    }
    c.ui.act(use, async () => {
      c.ui.say('Testing the service…');
      const text = chosen ? await readSetupFile(chosen) : code.value;
      await useSetup(text, c.account.service, { locks: c.account.lockManager });
      reloadOnConnect(c);
    });
  }, { cls: 'primary' });
  return group(
    'Use a partner’s setup',
    null,
    el('label', { class: 'field', htmlFor: fileId }, el('span', { class: 'label', text: 'Pomu setup file' }), file),
    el('label', { class: 'field', htmlFor: codeId }, el('span', { class: 'label', text: 'Pomu setup code' }), code),
    el('div', { class: 'bar' }, use),
  );
}

function guide(c: ServiceContext, authField: HTMLInputElement): HTMLElement {
  const redirect = 'http://127.0.0.1:5318/nibbo-auth/*';
  const command = el('code', { class: 'command' });
  const origin = c.win.location.origin;
  const showCommand = () => {
    const url = authField.value.trim().replace(/\/$/, '') || `https://your-project.${c.account.service.build.supabaseDomain}`;
    command.textContent = `npx wrangler deploy --var SUPABASE_URL:${url} --var APP_ORIGINS:${origin}`;
  };
  authField.addEventListener('input', showCommand);
  showCommand();
  const step = (text: string, shown: HTMLElement | null, ...buttons: HTMLButtonElement[]) =>
    el('li', null, el('p', { text }), shown, el('div', { class: 'bar' }, ...buttons));
  return el(
    'div',
    { class: 'guide' },
    el('h4', { text: 'How to prepare Cloudflare and Supabase' }),
    el(
      'ol',
      null,
      step(
        'Create a Supabase project. Copy the project URL and publishable key. Use an asymmetric signing key (ECC P-256 works).',
        null,
        linkButton('Open Supabase', 'supabase', c.ui),
      ),
      step(
        'Enable Google in Supabase. Use the Supabase callback URL in your Google web client and add the following redirect under Supabase Authentication → URL Configuration.',
        el('code', { class: 'command', text: redirect }),
        linkButton('Open Google Auth', 'google', c.ui),
      ),
      step(
        'Deploy the Pomu Worker from the project’s relay folder with Wrangler. Supply your Supabase project URL and the allowed desktop origin.',
        command,
        linkButton('Open Cloudflare', 'cloudflare', c.ui),
        linkButton('Wrangler setup', 'worker-guide', c.ui),
      ),
    ),
  );
}

function ownService(c: ServiceContext): HTMLElement {
  const s: EffectiveService = c.account.service;
  const now = s.settings;
  const save = button('Test and save service', () => {
    const settings = { relay: relay.input.value, auth: auth.input.value, key: key.input.value, label: label.input.value };
    c.ui.act(save, async () => {
      c.ui.say('Testing the service…');
      await useSetup(settings, s, { locks: c.account.lockManager });
      reloadOnConnect(c);
    });
  }, { cls: 'primary' });
  const label = field('Service name', { max: LABEL_MAX, placeholder: DEFAULT_LABEL, value: now?.label ?? '' });
  const relay = field('Cloudflare Worker URL', { max: 300, placeholder: `https://pomu.example.${s.build.workersDomain}`, value: now?.relay ?? '' });
  const auth = field('Supabase project URL', { max: 300, placeholder: `https://example.${s.build.supabaseDomain}`, value: now?.auth ?? '' });
  const key = field('Supabase publishable key', { max: 300, placeholder: 'sb_publishable_…', value: now?.key ?? '', enter: save });
  return el(
    'details',
    { class: 'group fold', id: 'own-service', open: now !== null },
    el('summary', { text: 'Set up your own service' }),
    el('h4', { text: 'Your service details' }),
    guide(c, auth.input),
    label.node,
    relay.node,
    auth.node,
    key.node,
    el('div', { class: 'bar' }, save),
  );
}

/** The step's parts: the intro, a partner's setup, one's own service, and "Cancel" while a service exists. */
export function serviceStep(c: ServiceContext): HTMLElement[] {
  const intro = group(
    'Two desks, one little world',
    'Start with the same setup on both computers. You’ll each sign in with your own account, then one of you can invite the other.',
  );
  const parts = [intro, partnerSetup(c), ownService(c)];
  const cancel = c.cancel;
  if (cancel && c.account.service.settings) parts.push(el('div', { class: 'bar' }, button('Cancel', () => cancel())));
  return parts;
}

/** The fold-out with the service in use, sharing it, and changing it (`change` opens the service step). */
export function serviceSummary(c: ServiceContext, heading: 'Service settings' | 'Share or change service', change: () => void): HTMLElement {
  const s = c.account.service;
  const settings = s.settings!;
  const where = s.source === 'bundled' ? 'Default Pomu service' : new URL(settings.relay).host;
  const saveFile = button('Save setup file', () => void offerSetupFile(settings, s.build, c.win.document));
  const copy = button('Copy setup code', () => void copySetupCode(settings, s.build).then((t) => c.ui.say(t)));
  const other = button('Use a different service', change);
  return el(
    'details',
    { class: 'group fold', id: 'service-summary' },
    el('summary', { text: heading }),
    el('p', { class: 'service-label', text: settings.label }),
    el('p', { class: 'service-where', text: where }),
    el('div', { class: 'bar' }, saveFile, copy, other),
  );
}
