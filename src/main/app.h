// The program's life from start-up to exit.
#pragma once

namespace pomu::app {

// Builds the application and runs its event loop; returns the exit status.
int run();

// Closes every window and ends the event loop with `status`.
void exitApplication(int status);

}  // namespace pomu::app
