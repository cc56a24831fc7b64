// Backup files and recovery codes.
export * from './recoveryCode';
export * from './manifest';
export * from './backupReader';
export * from './portableProfile';
export * from './backup';
export * from './pairRecovery';
