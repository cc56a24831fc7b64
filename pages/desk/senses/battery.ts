// The battery, where the web platform reports one: a word when it runs low
// while discharging (once, until it charges or climbs past 25 % again) and
// when the charger is plugged in.

/** The platform's battery status (the Battery Status API's manager). */
export interface BatteryLike {
  readonly level: number;
  readonly charging: boolean;
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
}

/** Gives the battery, or null where the platform has no battery status. */
export type BatterySource = () => Promise<BatteryLike> | null;

export type BatteryEvent = 'lowBattery' | 'plugIn';

/** Below this level, discharging, the battery is low. */
export const LOW_LEVEL = 0.2;
/** Above this level the low warning may come again. */
export const RECOVERED_LEVEL = 0.25;

/**
 * What a new battery reading calls for. `state.lowGiven` is the live state's
 * "low-battery reaction given"; `state.charging` is the last reading's
 * charging flag (null before the first).
 */
export function batteryReading(
  state: { lowGiven: boolean; charging: boolean | null },
  level: number,
  charging: boolean,
): BatteryEvent[] {
  const events: BatteryEvent[] = [];
  if (state.charging === false && charging) events.push('plugIn');
  state.charging = charging;
  if (!Number.isFinite(level)) return events;
  if (charging || level > RECOVERED_LEVEL) state.lowGiven = false;
  if (!charging && level < LOW_LEVEL && !state.lowGiven) {
    state.lowGiven = true;
    events.push('lowBattery');
  }
  return events;
}

export interface BatteryWatch {
  /** Starts watching (again, dropping the old listeners), or only stops when `on` is false. */
  restart(on: boolean): void;
  stop(): void;
}

/**
 * Watches the battery's level and charging events. `lowGiven` is read and
 * written through the accessors, so the flag lives in the pet's state.
 */
export function createBatteryWatch(
  source: BatterySource,
  flag: { get(): boolean; set(v: boolean): void },
  react: (event: BatteryEvent) => void,
): BatteryWatch {
  let gen = 0;
  let detach: (() => void) | null = null;

  const stop = (): void => {
    gen++;
    detach?.();
    detach = null;
  };

  return {
    restart(on) {
      stop();
      if (!on) return;
      const mine = gen;
      let pending: Promise<BatteryLike> | null;
      try {
        pending = source();
      } catch {
        pending = null;
      }
      if (!pending) return;
      pending
        .then((battery) => {
          if (mine !== gen || !battery) return;
          const state = { lowGiven: flag.get(), charging: null as boolean | null };
          const read = () => {
            state.lowGiven = flag.get();
            const events = batteryReading(state, Number(battery.level), battery.charging === true);
            flag.set(state.lowGiven);
            for (const e of events) react(e);
          };
          battery.addEventListener('levelchange', read);
          battery.addEventListener('chargingchange', read);
          detach = () => {
            battery.removeEventListener('levelchange', read);
            battery.removeEventListener('chargingchange', read);
          };
          read();
        })
        .catch(() => undefined);
    },
    stop,
  };
}

/** The page's battery: `navigator.getBattery` where the engine offers it. */
export function platformBattery(nav: unknown): BatterySource {
  return () => {
    const get = (nav as { getBattery?: () => Promise<BatteryLike> } | null)?.getBattery;
    return typeof get === 'function' ? get.call(nav) : null;
  };
}
