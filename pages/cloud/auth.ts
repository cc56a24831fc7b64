// The auth-callback page: the pop-up of a browser Google sign-in lands here,
// hands the code to the waiting page over the sign-in's broadcast channel and
// closes itself.
import { CALLBACK_PAGE, CALLBACK_TEXTS, OAUTH_CHANNEL_PREFIX, callbackOutcome, readCallback } from './authCallback';

function show(texts: { title: string; message: string }): void {
  document.getElementById('title')!.textContent = texts.title;
  document.getElementById('message')!.textContent = texts.message;
}

const reading = readCallback(location.pathname, location.search);
// The code leaves the address bar and the history at once.
history.replaceState(null, '', CALLBACK_PAGE);
const outcome = callbackOutcome(reading);
if (reading.nonce) {
  const channel = new BroadcastChannel(OAUTH_CHANNEL_PREFIX + reading.nonce);
  channel.postMessage(reading.code !== null ? { code: reading.code } : {});
  channel.close();
}
show(CALLBACK_TEXTS[outcome]);
if (outcome === 'complete') window.close();
