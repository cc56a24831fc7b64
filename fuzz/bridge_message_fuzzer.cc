// Page messages as the bridge receives them: the text a page posts, read and
// checked against the program's command table for each window, and the
// row's handler run on stand-ins of the platform (a recorded window, a
// table-made desktop, a fixed master key, a sign-in relay that never opens
// its port). A handler must never throw on arguments that passed the
// checks, and a call the table refuses must reach nothing.
#include <openssl/rand.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/command_table.h"
#include "bridge/setup_pages.h"
#include "bridge/testing/fake_window.h"
#include "commands/commands.h"
#include "secret/testing/fixed_key.h"
#include "senses/senses.h"
#include "senses/testing/fake_desktop.h"
#include "signin/sign_in_relay.h"

namespace {

using namespace pomu;
using nlohmann::json;

void require(bool holds) {
  if (!holds) std::abort();
}

// Everything the commands reach, made fresh for each call so no input
// depends on the ones before it.
class FakeHost final : public commands::HostServices {
 public:
  FakeHost() {
    desk_.active = 5;
    desk_.windows[5] = senses::plainWindow({10, 20, 600, 400});
    desk_.windows[9] = senses::plainWindow(senses::kMonitor);
    desk_.caret = std::array<int, 2>{40, 60};
    // Checks run in full; a valid request then stops before the listener.
    relay_.cancel();
  }

  std::optional<std::string> editorScript;
  std::optional<std::string> browserUrl;

  void openEditorWindow(std::string script) override { editorScript = std::move(script); }
  bool openInBrowser(std::string_view url) override {
    browserUrl = std::string(url);
    return true;
  }
  secret::MasterKeySource& masterKey() override { return key_; }
  signin::SignInRelay& signInRelay() override { return relay_; }
  senses::Senses& senses() override { return senses_; }

 private:
  secret::FixedKey key_{1};
  senses::FakeDesktop desk_;
  senses::FakeSoundState sound_;
  senses::Senses senses_{[this] { return std::make_unique<senses::FakeWindows>(desk_); },
                         [this] { return std::make_unique<senses::FakeSound>(sound_); },
                         [] { return senses::MicrophoneCache::Clock::time_point{}; }};
  signin::SignInRelay relay_{signin::SignInOptions{.authDomain = "supabase.co"}};
};

bool reachedNothing(const FakeHost& host, const bridge::FakeWindow& window) {
  return !host.editorScript && !host.browserUrl && window.calls.empty() && window.moved.x == -1 &&
         window.sized.width == -1;
}

void checkEffects(std::string_view command, const bridge::CallResult& result, const FakeHost& host,
                  const bridge::FakeWindow& window) {
  if (command == "open_editor") {
    require(host.editorScript && (host.editorScript->empty() || host.editorScript->starts_with("location.hash = '")));
  } else if (command == "open_setup_url") {
    require(result.error.has_value() != host.browserUrl.has_value());
  } else if (command == "window.set_size" && !result.error) {
    require(window.sized.width >= 1 && window.sized.width <= 16384);
    require(window.sized.height >= 1 && window.sized.height <= 16384);
  } else if (command == "window.set_position" && !result.error) {
    require(window.moved.x >= -32767 && window.moved.x <= 32767);
    require(window.moved.y >= -32767 && window.moved.y <= 32767);
  } else if (command == "local_secret" && !result.error) {
    require(result.value.is_array() && !result.value.empty() && result.value.size() <= 4096);
  } else if (command == "cloud_google_login") {
    // The relay never listens here, so no call can come back with a code.
    require(result.error.has_value());
  }
}

void callFrom(std::string_view label, std::string_view text) {
  FakeHost host;
  bridge::FakeWindow window;
  const auto rows = commands::commandTable(host);
  auto prepared = bridge::prepareMessage(rows, label, text);
  if (auto* refused = std::get_if<std::string>(&prepared)) {
    require(!refused->empty());
    require(json::parse(bridge::replyError(*refused)).at("ok") == false);
    require(reachedNothing(host, window));
    return;
  }
  const auto& call = std::get<bridge::PreparedCall>(prepared);
  require(bridge::mayCall(rows, label, call.command->name));
  require(bridge::checkArguments(*call.command, call.args).empty());
  bridge::WindowOps* ops = call.command->runsOn == bridge::RunsOn::kMain ? &window : nullptr;
  bridge::CallResult result = call.command->run(ops, call.args);
  checkEffects(call.command->name, result, host, window);
  json reply = json::parse(bridge::replyOf(result));
  require(reply.at("ok").is_boolean());
  require(reply.at("ok") ? reply.contains("value") : reply.at("error").is_string());
}

// Seal nonces and the run key come from a counter instead of the system's
// random source, so an input takes the same paths in every run and a run
// from a fixed seed is the same run each time.
int countedBytes(unsigned char* out, int size) {
  static unsigned char next = 0;
  for (int i = 0; i < size; ++i) out[i] = next++;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const RAND_METHOD kCounted{nullptr, countedBytes, nullptr, nullptr, countedBytes, [] { return 1; }};
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  RAND_set_rand_method(&kCounted);
#pragma clang diagnostic pop
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view label : {"main", "editor", "tray"}) callFrom(label, text);
  return 0;
}
