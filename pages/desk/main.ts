// Pet page entry.
import { bootDesk, type DeskPage } from './deskPage';

declare global {
  // eslint-disable-next-line no-var
  var __pomuDesk: DeskPage | undefined;
}

bootDesk()
  .then((page) => {
    // Tests that stand in for the host look at the running page.
    if (globalThis.__pomuTestBridge) globalThis.__pomuDesk = page;
  })
  .catch((err: unknown) => console.error('The pet page could not start:', err));
