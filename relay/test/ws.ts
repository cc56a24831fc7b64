// The WebSocket client the relay's tests use, for tests outside this package
// that talk to the relay in workerd (Node has no WebSocket of its own here).
export { default as WebSocket } from 'ws';
