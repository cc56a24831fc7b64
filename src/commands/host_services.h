// What the commands ask of the program around them, one implementation per
// platform (app_linux.cc). A command that needs something new of the platform
// gets a member here; its own logic stays in its role's folder.
#pragma once

#include <string>
#include <string_view>

namespace pomu::secret {
class MasterKeySource;
}
namespace pomu::signin {
class SignInRelay;
}
namespace pomu::senses {
class Senses;
}

namespace pomu::commands {

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Main thread. Starts opening the editor (see shell::WindowShell); returns at once.
  virtual void openEditorWindow(std::string script) = 0;
  // Any thread. False when no browser could be started.
  virtual bool openInBrowser(std::string_view url) = 0;
  // Main thread. This user's key for sealing local secrets.
  virtual secret::MasterKeySource& masterKey() = 0;
  // Worker thread. The one browser sign-in relay of the program.
  virtual signin::SignInRelay& signInRelay() = 0;
  // Any thread. The desktop senses, with the platform's probes.
  virtual senses::Senses& senses() = 0;
};

}  // namespace pomu::commands
