// The page test harness for *.browser.test.ts files; see the README's "Test harness".
export * from './harness';
export { BLANK_PATH, contentType, startStaticServer, type StaticServer } from './staticServer';
export { pauseClock } from './pageClock';
export { openQuietDesk } from './deskPage';
export { openDeskPage, type DeskPageHandle } from './deskPage';
