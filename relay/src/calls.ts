// The relay's side of the call table in protocol/relayCalls.ts, which the
// pages' client reads too: body checks, with a refusal the caller can read.
import { RELAY_CALLS, isCallName, type CallBody, type CallName } from '../../protocol/relayCalls';
import { ShapeError } from '../../protocol/shapes';
import { errors } from './errors';

export { RELAY_CALLS, secret32, uuid, type CallAnswer, type CallName } from '../../protocol/relayCalls';

export type Body<C extends CallName> = CallBody<C>;

export const isCall = isCallName;

export function parseBody<C extends CallName>(call: C, value: unknown): Body<C> {
  try {
    return RELAY_CALLS[call].body.read(value) as Body<C>;
  } catch (e) {
    if (e instanceof ShapeError) throw errors.invalid(e.message);
    throw e;
  }
}
