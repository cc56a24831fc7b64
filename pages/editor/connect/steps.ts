// DOM-free. The Connect page's modes and the numbered steps each shows.
export type ConnectMode = 'setup' | 'choose' | 'file' | 'cloud';

export type StepName = 'Service' | 'Sign in' | 'Connect' | 'Protect' | 'Backup' | 'Unlock' | 'Ready' | 'File';

export const STEP_LISTS: Readonly<Record<ConnectMode, readonly StepName[]>> = {
  setup: ['Service', 'Sign in', 'Connect', 'Protect', 'Backup'],
  cloud: ['Service', 'Sign in', 'Unlock', 'Ready'],
  file: ['File', 'Unlock', 'Ready'],
  choose: [],
};

/** The list to show for `step` in `mode`, or null when the step is not one of its steps. */
export function stepList(mode: ConnectMode, step: StepName | null): readonly StepName[] | null {
  const list = STEP_LISTS[mode];
  return step !== null && list.includes(step) ? list : null;
}

export const isRestoreMode = (mode: ConnectMode): boolean => mode !== 'setup';
