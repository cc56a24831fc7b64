// The cloud account and service modules other page folders use.
export * from './error';
export * from './build';
export * from './locks';
export * from './serviceSettings';
export * from './service';
export * from './serviceTest';
export * from './setupShare';
export * from './refreshSeal';
export * from './signInKeeping';
export * from './session';
export * from './authenticator';
export * from './googleSignIn';
export * from './authCallback';
