// Device identity, pair profiles and pairing.
export * from './profile';
export * from './profileStore';
export * from './identity';
export * from './code';
export * from './rootWrap';
export * from './pointer';
export * from './pairing';
export * from './autoApproval';
