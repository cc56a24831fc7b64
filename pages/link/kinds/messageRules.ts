// The partner message rules as the archive asks for them: which messages may
// be sent, which are durable, the clean of a received one, and the trace and
// keepsake checks of backed-up inbox entries. DOM-free.
import type { PartnerRules } from '../../cloud';
import { systemClock, type Clock } from '../../shared';
import { cleanMessage, isDurable, sendableMessage } from './kindRules';
import { validKeepsake } from './keepsake';
import { validTrace } from './trace';

export function messageRules(clock: Clock = systemClock): PartnerRules {
  return {
    sendable: (m) => sendableMessage(m, clock.now()),
    durable: isDurable,
    clean: cleanMessage,
    validTrace,
    validKeepsake,
  };
}

/** The rules on this page's own clock. */
export const MESSAGE_RULES: PartnerRules = messageRules();
