#include "tray/tray.h"

namespace pomu::tray {

std::unique_ptr<Tray> setupTray(TrayActions, std::string&) { return std::make_unique<Tray>(); }

}  // namespace pomu::tray
