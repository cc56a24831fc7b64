// Starts a test server or stand-in service on loopback (a free port unless
// told one) and gives back its origin and a close that also drops kept-alive
// connections, so tests end promptly. Node built-ins only: the stand-ins
// under tools/ use it too.
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface Loopback {
  origin: string;
  close(): Promise<void>;
}

export async function listenLoopback(server: Server, port = 0): Promise<Loopback> {
  await new Promise<void>((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok());
  });
  const { port: bound } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${bound}`,
    close: () =>
      new Promise<void>((ok) => {
        server.closeAllConnections();
        server.close(() => ok());
      }),
  };
}
