// The preview channel: the editor asks the pet window to play a sky note, a
// visit of Mint or the shared jar, and the pet answers whether it played.
// Closed once the page is hidden for good.
import type { Behaviour } from '../behaviour/types';
import { createSkyNotes } from '../sky/skyNotes';
import type { Visits } from '../visits/visits';
import { playPreview, type PreviewSeams } from './previewPlay';
import { PREVIEW_CHANNEL, readPreviewRequest, type PreviewAnswer } from './previewRequest';

export interface PreviewDeps extends Omit<PreviewSeams, 'skyNote'> {
  win: Window;
  b: Behaviour;
  visits: Visits;
  /** Wakes the frame loop for what plays. */
  wake(): void;
}

/** Listens on the preview channel; null without broadcast channels. */
export function installPreview(d: PreviewDeps): BroadcastChannel | null {
  const Channel = (d.win as Window & { BroadcastChannel?: typeof BroadcastChannel }).BroadcastChannel;
  if (typeof Channel !== 'function') return null;
  const channel = new Channel(PREVIEW_CHANNEL);
  const sky = createSkyNotes(d.b);
  const seams: PreviewSeams = { ...d, skyNote: (trace) => sky.play(trace, null) };
  channel.onmessage = (e: MessageEvent<unknown>) => {
    const req = readPreviewRequest(e.data);
    if (!req) return;
    let played = false;
    try {
      played = playPreview(req, d.b, d.visits, seams);
    } catch (err) {
      d.b.log('preview', err);
    }
    const answer: PreviewAnswer = { request: req.request, played };
    channel.postMessage(answer);
    if (played) d.wake();
  };
  d.win.addEventListener('pagehide', (e) => {
    if (!e.persisted) channel.close();
  });
  return channel;
}
