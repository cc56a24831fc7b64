// Building what the pet window sends to the partner.
export * from './compose';
