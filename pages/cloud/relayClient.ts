// The pages' typed client of the relay: each call's body and answer are
// those of its row in the call table (protocol/relayCalls.ts). An answer
// that breaks its shape is refused before anyone reads it.
import { RELAY_CALLS, type CallAnswer, type CallBody, type CallName } from '../../protocol/relayCalls';
import { ShapeError } from '../../protocol/shapes';
import { CloudError } from './error';
import type { CloudAccount, DeviceIdentity } from './session';

export type { CallAnswer, CallBody, CallName } from '../../protocol/relayCalls';
export type StatusAnswer = CallAnswer<'status'>;

/** An answer from the relay that is not what the call answers. */
export const invalidAnswer = (): CloudError => new CloudError('invalid_answer', 502);

export class RelayClient {
  constructor(readonly account: CloudAccount) {}

  /**
   * Calls `name` for the signed-in account (and `device`, when given). A body
   * that breaks the call's rules is refused here with `invalid_request`, as
   * the relay would, and nothing is sent.
   */
  async call<C extends CallName>(name: C, body: CallBody<C>, device: DeviceIdentity | null = null, signal: AbortSignal | null = null): Promise<CallAnswer<C>> {
    const row = RELAY_CALLS[name];
    let sent: object;
    try {
      sent = row.body.read(body) as object;
    } catch (e) {
      if (e instanceof ShapeError) throw new CloudError('invalid_request', 400);
      throw e;
    }
    if (row.device === 'required' && !device) throw new CloudError('device_required', 403);
    const answer = await this.account.relayRequest(name, sent, device, signal);
    try {
      return row.answer.read(answer) as CallAnswer<C>;
    } catch (e) {
      if (e instanceof ShapeError) throw invalidAnswer();
      throw e;
    }
  }
}
