// The one failure type of auth and relay calls: a machine code (also its
// message, which the Connect page maps to a text) and the HTTP status, or a
// fixed status for conditions found locally.

export class CloudError extends Error {
  constructor(
    readonly code: string,
    readonly status: number,
  ) {
    super(code);
    this.name = 'CloudError';
  }
}

export const notConfigured = (): CloudError => new CloudError('cloud_not_configured', 503);
export const serviceChanged = (): CloudError => new CloudError('service_changed', 409);
export const signInRequired = (): CloudError => new CloudError('sign_in_required', 401);
export const invalidSession = (): CloudError => new CloudError('invalid_session', 401);

export function isCloudError(e: unknown, code?: string): e is CloudError {
  return e instanceof CloudError && (code === undefined || e.code === code);
}
