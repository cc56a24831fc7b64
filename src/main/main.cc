#include "main/app.h"
#include "main/profile.h"
#include "main/single_instance.h"

int main() {
  // A second start ends silently and tells the running one nothing.
  auto guard = pomu::app::SingleInstance::acquire(pomu::app::profileDataFolder());
  if (!guard) return 0;
  return pomu::app::run();
}
