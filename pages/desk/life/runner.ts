// The running scene: one generator at a time, resumed when its wait is over,
// ended (with the page's clean-up) when it returns, throws or is stopped,
// and a scene that starts another while it runs handing over after its resume.
import { sceneRest } from './choice';
import type { LifeHost, Scene, SceneContextBase, SceneRun, SceneWait } from './life';

interface Running<C> {
  name: string;
  run: SceneRun;
  wait: SceneWait;
  scene: Scene<C>;
}

export interface SceneRunner {
  /** The running scene's name, '' when none runs. */
  readonly name: string;
  readonly previous: string;
  start(name: string, arg?: unknown): boolean;
  /** Ends the running scene; from inside its own resume, once the resume is over. */
  stop(): void;
  /** Ends the running scene now. */
  end(): void;
  /** Runs the scene on when its wait is over. */
  drive(dt: number): void;
}

export function createSceneRunner<C extends SceneContextBase, K>(
  host: LifeHost<C, K>,
  table: Record<string, Scene<C>>,
  extraRest: Record<string, number>,
  /** The scheduler clock (s) and when each scene may come again. */
  clock: () => number,
  restUntil: Record<string, number>,
  /** A scene ended (after its clean-up). */
  finished: () => void,
): SceneRunner {
  let cur: Running<C> | null = null;
  let previous = '';
  let resuming = false;
  let stopAsked = false;
  let pendingStart: { name: string; arg: unknown } | null = null;

  const finish = (): void => {
    const ended = cur;
    if (!ended) return;
    cur = null;
    stopAsked = false;
    try {
      host.cleanUp(ended.name);
    } catch (e) {
      host.log('scene', ended.name, e);
    }
    previous = ended.name;
    finished();
  };

  const end = (): void => {
    if (!cur) return;
    try {
      cur.run.return(undefined);
    } catch (e) {
      host.log('scene', cur.name, e);
    }
    finish();
  };

  const start = (name: string, arg?: unknown): boolean => {
    const scene = table[name];
    if (!scene) return false;
    if (resuming) {
      // A scene that starts another while it runs: finish this resume first.
      pendingStart = { name, arg };
      stopAsked = true;
      return true;
    }
    end();
    cur = { name, run: scene(host.sceneContext(), arg), wait: 0, scene };
    restUntil[name] = clock() + sceneRest(name, extraRest);
    host.mem.count(name);
    return true;
  };

  const drive = (dt: number): void => {
    const c = cur!;
    if (typeof c.wait === 'function') {
      if (!c.wait(dt)) return;
    } else if (typeof c.wait === 'number' && c.wait > 0) {
      c.wait -= dt;
      if (c.wait > 0) return;
    }
    let done = false;
    resuming = true;
    try {
      const r = c.run.next();
      done = r.done === true;
      if (!done) c.wait = r.value;
    } catch (e) {
      host.log('scene', c.name, e);
      done = true;
    } finally {
      resuming = false;
    }
    if (done || stopAsked) {
      if (!done) end();
      else finish();
      const next = pendingStart;
      pendingStart = null;
      if (next) start(next.name, next.arg);
    }
  };

  return {
    get name() {
      return cur?.name ?? '';
    },
    get previous() {
      return previous;
    },
    start,
    stop() {
      if (resuming) {
        stopAsked = true;
        return;
      }
      end();
    },
    end,
    drive,
  };
}
