// Pet page entry.
import { bootDesk, type DeskPage } from './page';

declare global {
  // eslint-disable-next-line no-var
  var __pomuDesk: DeskPage | undefined;
}

bootDesk()
  .then((page) => {
    // Kept for the program's own tests and for looking into a running pet.
    globalThis.__pomuDesk = page;
  })
  .catch((err: unknown) => console.error('The pet page could not start:', err));
