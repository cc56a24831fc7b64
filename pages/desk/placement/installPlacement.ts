// Where the pet stands: inside the host its own window, placed and shown once
// it stands where it belongs; in a plain browser tab the page itself.
import type { Clock, HostBridge, PetConfig } from '../../shared';
import { HostPlacement } from './hostPlacement';
import type { PetPlacement } from './petPlacement';
import { StandalonePlacement } from './standalonePlacement';
import type { DeskTimers } from '../timers';

export async function installPlacement(bridge: HostBridge | null, win: Window, cfg: PetConfig, clock: Clock, timers: DeskTimers): Promise<PetPlacement> {
  if (bridge) {
    const hp = new HostPlacement({
      win: bridge.window,
      invoke: (cmd, args) => bridge.invoke(cmd, args),
      clock,
      timers,
      size: cfg.size,
      corner: cfg.desk.corner,
      senses: cfg.senses,
    });
    await hp.start();
    return hp;
  }
  const sp = new StandalonePlacement(
    {
      width: () => win.innerWidth,
      height: () => win.innerHeight,
      open: (url, name) => void win.open(url, name),
    },
    cfg.size,
  );
  sp.attach(win);
  return sp;
}

/** Device pixels per page pixel inside the host, 1 standalone. */
export const placementScale = (p: PetPlacement): number => (p instanceof HostPlacement ? p.window.scale : 1);

/** The desktop point (the placement's `abs` units) under a page point. */
export const pageToDesktop = (p: PetPlacement, x: number, y: number): { x: number; y: number } =>
  p instanceof HostPlacement ? p.pageToDesktop(x, y) : { x, y };

/** The cursor's position in page pixels. */
export const cursorInPage = (p: PetPlacement): { x: number; y: number } =>
  p instanceof HostPlacement ? p.desktopToPage(p.abs.x, p.abs.y) : p.abs;

/** Inside the host: the window's footprint changed, and notice-only mode switched. */
export function watchHostPlacement(p: PetPlacement, root: HTMLElement, resized: () => void): void {
  if (!(p instanceof HostPlacement)) return;
  p.onFootprint = resized;
  p.onNoticeOnly = (on) => {
    if (on) root.dataset['noticeOnly'] = '';
    else delete root.dataset['noticeOnly'];
  };
}
