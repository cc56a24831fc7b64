/*
 * Puts the real command table through the bridge's checks without a handler ever running. The
 * table is built once over a host whose members all abort, and small helpers bind it to the
 * bridge's functions and build the call messages. A prepared call comes back as either a
 * PreparedCall or the text of a refusal, so the argument and message cases look at which of the
 * two they got. Other cases pin the refusal wording, the thread named by each row, the encoding of
 * replies and which window may call what. The cases share only that table, so they can run in any
 * order.
 */
#include "commands/commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The bridge's checks on the program's own table.
namespace pomu::commands {
namespace {

using bridge::PreparedCall;
using bridge::replyError;
using bridge::replyValue;
using bridge::RunsOn;
using nlohmann::json;

// No platform behind the rows: these cases never run a handler.
class NoServices final : public HostServices {
 public:
  // The abort also covers the building of the table: if commandTable asked the host for anything
  // while making its rows, the test run would end there.
  void openEditorWindow(std::string) override { std::abort(); }
  bool openInBrowser(std::string_view) override { std::abort(); }
  secret::MasterKeySource& masterKey() override { std::abort(); }
  signin::SignInRelay& signInRelay() override { std::abort(); }
  senses::Senses& senses() override { std::abort(); }
};

// The rows refer to `services`, so it must outlive them. As function statics both are made on the
// first call, and since `services` is made first it is destroyed last.
bridge::CommandTable allCommands() {
  static NoServices services;
  static const std::vector<bridge::CommandInfo> rows = commandTable(services);
  return rows;
}

auto prepareCall(std::string_view label, const json& message) {
  return bridge::prepareCall(allCommands(), label, message);
}
bool mayCall(std::string_view label, std::string_view command) {
  return bridge::mayCall(allCommands(), label, command);
}

// Gives the refusal text, or an empty string when the call was accepted. A call let through by
// mistake therefore fails the comparison with the expected sentence instead of throwing from
// std::get.
std::string rejection(std::string_view label, const json& message) {
  auto r = prepareCall(label, message);
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
}

// `args` may be any JSON value, not just an object, so that malformed calls can be built too.
json call(std::string_view cmd, json args) { return {{"cmd", cmd}, {"args", std::move(args)}}; }

// A merge patch replaces the members it names and removes those it gives as null. Patching `perch`
// to 12.5 sets it, but patching it to null would drop the key, so this helper cannot produce a
// null member.
json with(json base, const json& patch) {
  base.merge_patch(patch);
  return base;
}

TEST(CommandTable, ArgumentChecksForEveryCommand) {
  const json sense{{"music", true}, {"calls", false}, {"windows", true}, {"fullscreen", false}, {"perch", nullptr}};
  struct Case {
    std::string_view cmd;
    json args;
    bool ok;
  };
  // These cases cover shape only: which keys must be present, and their types and ranges. The
  // value rules inside a handler are not reached, so `local_secret` passes here with the binding
  // "b" and with empty data, although runLocalSecret refuses both. Keys must match exactly, as
  // "ontop" for "onTop" shows.
  const Case cases[] = {
      {"sense", sense, true},
      {"sense", with(sense, json{{"perch", 12.5}}), true},
      {"sense", with(sense, json{{"music", 1}}), false},
      {"sense", with(sense, json{{"perch", "3"}}), false},
      {"sense",
       [&] {
         // A nullable argument is still a required one: `perch` may be null, as in the first case,
         // but leaving the key out is refused.
         json a = sense;
         a.erase("perch");
         return a;
       }(),
       false},
      {"sense",
       [&] {
         json a = sense;
         a.erase("calls");
         return a;
       }(),
       false},
      {"open_editor", json::object(), true},
      {"open_editor", {{"page", nullptr}}, true},
      {"open_editor", {{"page", "task"}}, true},
      {"open_editor", {{"page", 3}}, false},
      {"open_setup_url", {{"page", "google"}}, true},
      {"open_setup_url", {{"page", nullptr}}, false},
      {"open_setup_url", json::object(), false},
      {"cloud_google_login", {{"challenge", "c"}, {"nonce", "n"}, {"providerOrigin", "https://x"}}, true},
      {"cloud_google_login", {{"challenge", "c"}, {"nonce", "n"}}, false},
      {"cloud_google_login", {{"challenge", "c"}, {"nonce", 5}, {"providerOrigin", "o"}}, false},
      {"local_secret", {{"data", {0, 1, 255}}, {"binding", "Tandrel:x"}, {"protect", true}}, true},
      {"local_secret", {{"data", json::array()}, {"binding", "b"}, {"protect", false}}, true},
      {"local_secret", {{"data", {0, 256}}, {"binding", "b"}, {"protect", true}}, false},
      {"local_secret", {{"data", {-1}}, {"binding", "b"}, {"protect", true}}, false},
      {"local_secret", {{"data", {1.5}}, {"binding", "b"}, {"protect", true}}, false},
      {"local_secret", {{"data", "AQI"}, {"binding", "b"}, {"protect", true}}, false},
      {"local_secret", {{"data", {1}}, {"binding", "b"}}, false},
      {"local_secret", {{"data", {1}}, {"binding", "b"}, {"protect", true}, {"keep", "run"}}, true},
      {"local_secret", {{"data", {1}}, {"binding", "b"}, {"protect", true}, {"keep", nullptr}}, true},
      {"local_secret", {{"data", {1}}, {"binding", "b"}, {"protect", true}, {"keep", false}}, false},
      {"window.set_size", {{"width", 280}, {"height", 330.5}}, true},
      {"window.set_size", {{"width", 0}, {"height", 330}}, false},
      {"window.set_size", {{"width", "280"}, {"height", 330}}, false},
      {"window.set_position", {{"x", -1920}, {"y", 0}}, true},
      {"window.set_position", {{"x", 5}}, false},
      {"window.set_focusable", {{"focusable", false}}, true},
      {"window.set_focusable", {{"focusable", "no"}}, false},
      {"window.set_always_on_top", {{"onTop", true}}, true},
      {"window.set_always_on_top", {{"ontop", true}}, false},
      {"window.set_fullscreen", {{"fullscreen", false}}, true},
      {"window.set_fullscreen", json::object(), false},
      {"window.set_ignore_cursor_events", {{"ignore", true}}, true},
      {"window.set_ignore_cursor_events", {{"ignore", 1}}, false},
      {"window.set_skip_taskbar", {{"skip", true}}, true},
      {"window.set_skip_taskbar", {{"skip", nullptr}}, false},
      {"window.show", json::object(), true},
      {"window.available_monitors", json::object(), true},
  };
  for (const auto& c : cases) {
    // Each call must come from a window that may make it. Permission is checked before the
    // arguments, so under the wrong label every case would be refused and the bad arguments would
    // prove nothing.
    std::string label(c.cmd == "open_setup_url" || c.cmd == "cloud_google_login" ? "editor" : "main");
    auto r = prepareCall(label, call(c.cmd, c.args));
    EXPECT_EQ(std::holds_alternative<PreparedCall>(r), c.ok) << c.cmd << " " << c.args.dump();
  }
}

TEST(CommandTable, RejectionsNameTheProblem) {
  EXPECT_EQ(rejection("main", call("open_editor", {{"page", 3}})),
            "The command \"open_editor\" needs its argument \"page\" to be a text or null.");
  EXPECT_EQ(rejection("editor", call("open_setup_url", json::object())),
            "The command \"open_setup_url\" is missing its argument \"page\" (a text).");
  // Command names are case-sensitive: "Sense" is unknown although "sense" exists.
  EXPECT_EQ(rejection("main", call("Sense", json::object())), "The host has no command \"Sense\".");
  EXPECT_EQ(rejection("main", json{{"args", json::object()}}), "The host got a call without a command name.");
  EXPECT_EQ(rejection("main", json::array()), "The host got a message it does not understand.");
  EXPECT_EQ(rejection("main", json{{"cmd", "window.show"}, {"args", 5}}),
            "The arguments of \"window.show\" must be an object.");
  // A name the page sent is quoted only as a short prefix, cut between characters.
  EXPECT_EQ(rejection("main", call(std::string(1'000'000, 'x'), json::object())),
            "The host has no command \"" + std::string(40, 'x') + "\u2026\".");
  // The limit of 40 counts bytes. Here 39 letters are followed by an é of two bytes, so a cut at
  // 40 would split it; the prefix falls back to the 39 whole characters before it.
  EXPECT_EQ(rejection("main", call(std::string(39, 'a') + "\u00e9tude", json::object())),
            "The host has no command \"" + std::string(39, 'a') + "\u2026\".");
  // A name of exactly 40 bytes is quoted whole, without the ellipsis.
  EXPECT_EQ(rejection("main", call(std::string(40, 'y'), json::object())),
            "The host has no command \"" + std::string(40, 'y') + "\".");
  // Permission is checked before the arguments, so a refused window learns nothing about them.
  EXPECT_EQ(rejection("editor", call("sense", json::object())), "This window may not use \"sense\".");
}

// A message `levels` deep in all: the call object, its args and arrays inside them.
std::string nestedMessage(int levels) {
  // The call object and its args make two levels and the arrays supply the rest, so 5 levels give
  // "[[[]]]" as the value of x. `levels` must be at least 3: with 2 the value would be missing and
  // the text would not be JSON at all.
  std::string text = R"({"cmd":"window.show","args":{"x":)";
  const int arrays = levels - 2;
  text += std::string(static_cast<std::size_t>(arrays), '[') + std::string(static_cast<std::size_t>(arrays), ']');
  return text + "}}";
}

TEST(CommandTable, MessageTextIsReadWithinBounds) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The pair around kMaxMessageDepth pins the limit as inclusive. The last cases fail for
  // different reasons: a missing closing brace, no text, valid JSON that is not an object, and a
  // byte that is not UTF-8.
  const Case cases[] = {
      {R"({"cmd":"window.show","args":{}})", true},
      {R"({"cmd":"window.show"})", true},
      {nestedMessage(bridge::kMaxMessageDepth), true},
      {nestedMessage(bridge::kMaxMessageDepth + 1), false},
      // Deep enough to run out of stack when copied, were it read.
      {nestedMessage(200'000), false},
      {R"({"cmd":"window.show","args":{})", false},
      {"", false},
      {"null", false},
      {std::string("{\"cmd\":\"window.show\",\"args\":{\"x\":\"\xff\"}}"), false},
  };
  for (const auto& c : cases) {
    auto r = bridge::prepareMessage(allCommands(), "main", c.text);
    // Only the first 80 characters are printed, since the deepest message is hundreds of thousands
    // long.
    EXPECT_EQ(std::holds_alternative<PreparedCall>(r), c.ok) << c.text.substr(0, 80);
    // The variant is looked at again because EXPECT_EQ does not stop the test: if a bad message
    // was accepted, std::get would throw here and hide the remaining cases.
    if (!c.ok && std::holds_alternative<std::string>(r)) {
      EXPECT_EQ(std::get<std::string>(r), "The host got a message it does not understand.");
    }
  }
}

TEST(CommandTable, MissingArgsObjectCountsAsEmpty) {
  auto r = prepareCall("main", json{{"cmd", "open_editor"}});
  // ASSERT rather than EXPECT, because the next line's std::get throws unless a PreparedCall is
  // there.
  ASSERT_TRUE(std::holds_alternative<PreparedCall>(r));
  EXPECT_EQ(std::get<PreparedCall>(r).command->runsOn, RunsOn::kMain);
}

// The two names are the complete list of worker rows, so a row moved to or from the worker thread
// fails here until the list is changed with it.
TEST(CommandTable, WorkerCommands) {
  for (const auto& c : allCommands()) {
    bool worker = c.name == "sense" || c.name == "cloud_google_login";
    EXPECT_EQ(c.runsOn == RunsOn::kWorker, worker) << c.name;
  }
  // The six commands listed in the permissions table below plus sixteen others. Adding or removing
  // a row must change this sum, which is a reminder to give the new row its cases here as well.
  EXPECT_EQ(allCommands().size(), 6u + 16u);
}

TEST(CommandTable, RepliesAreJsonEvenForAwkwardText) {
  // The replies are parsed before comparing, so the order of keys and the spacing do not matter.
  EXPECT_EQ(json::parse(replyValue(nullptr)), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(json::parse(replyError("Say \"hi\"\n")), json({{"ok", false}, {"error", "Say \"hi\"\n"}}));
  // Invalid UTF-8 from a platform call must not throw out of the bridge.
  EXPECT_NO_THROW(replyError(std::string("bad \xff byte")));
}

// Each command is tried from both windows, so a permission granted too widely fails just as one
// that is missing.
TEST(Permissions, TableBothWays) {
  struct Case {
    std::string_view command;
    bool pet, editor;
  };
  const Case cases[] = {
      {"sense", true, false},
      {"open_editor", true, false},
      {"local_secret", true, true},
      {"local_secret_status", true, true},
      {"cloud_google_login", false, true},
      {"open_setup_url", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayCall("main", c.command), c.pet) << c.command;
    EXPECT_EQ(mayCall("editor", c.command), c.editor) << c.command;
  }
  // Goes through the table itself, so a new window operation is held to the same rule without
  // being listed: the pet's window may call it, the editor may not.
  for (const auto& c : allCommands()) {
    if (!c.name.starts_with("window.")) continue;
    EXPECT_TRUE(mayCall("main", c.name)) << c.name;
    EXPECT_FALSE(mayCall("editor", c.name)) << c.name;
  }
}

// Labels and names must match whole and in the same case. "window" is only the beginning of real
// command names and gives no access to them.
TEST(Permissions, UnknownLabelsAndCommandsMayCallNothing) {
  EXPECT_FALSE(mayCall("Main", "sense"));
  EXPECT_FALSE(mayCall("", "local_secret"));
  EXPECT_FALSE(mayCall("main", "exit"));
  EXPECT_FALSE(mayCall("editor", "window"));
}

}  // namespace
}  // namespace pomu::commands
