// The page's devices for joining and leaving a pair, with the page's archive
// behind them: making a pair keeps this computer's pet in the archive, and an
// approved computer restores the pet from it. What the archive delivers is
// filed by the partner side's message rules, which only this folder knows.
import { pageArchive, pageDevices, type CloudDevices } from '../cloud';
import { MESSAGE_RULES } from './kinds';

export function pairingDevices(): CloudDevices {
  pageArchive(MESSAGE_RULES);
  return pageDevices();
}
