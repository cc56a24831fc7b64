// The caret through AT-SPI2, spoken over GDBus on a thread of the watcher's
// own with its own main context. (libatspi keeps process-wide state that
// GTK's accessibility bridge in this same process also sets, so it is not
// used here.) The watcher registers for caret and focus events, keeps the
// last caret it heard of, and re-reads it when asked, so an answer never
// waits on the bus.
#include <gio/gio.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "senses/caret.h"

namespace pomu::senses {
namespace {

constexpr char kRegistryName[] = "org.a11y.atspi.Registry";
constexpr char kRegistryPath[] = "/org/a11y/atspi/registry";
constexpr char kRegistryInterface[] = "org.a11y.atspi.Registry";
constexpr char kEventObject[] = "org.a11y.atspi.Event.Object";
constexpr char kTextInterface[] = "org.a11y.atspi.Text";
constexpr const char* kEvents[] = {"object:text-caret-moved", "object:state-changed:focused"};
// A program that does not answer within this is skipped.
constexpr int kCallTimeoutMs = 200;
// Re-read the caret at most this often (windows move, text scrolls).
constexpr auto kRefreshEvery = std::chrono::milliseconds(250);

// The last caret heard of. `sender` and `path` together name the text object, and `process` is
// what caretOf() matches. update() never stores a caret whose process is 0.
struct Caret {
  std::int64_t process = 0;
  std::string sender, path;
  int x = 0, y = 0;
};

// Takes a GVariant reply and gives it back.
struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

}  // namespace

// `mutex` guards `caret`, `refreshedAt` and `started`, which callers and the watcher's thread may
// touch. `context` and `loop` are made before the thread starts and released after it is joined.
// `bus` belongs to the watcher's thread alone and needs no lock.
struct CaretWatcher::State {
  std::mutex mutex;
  std::optional<Caret> caret;
  std::chrono::steady_clock::time_point refreshedAt{};
  bool started = false;
  std::thread thread;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;

  // On the watcher's thread from here on.
  void run() {
    // Must come before the subscriptions: GDBus delivers signals to the context that is the
    // thread's default at the time of subscribing.
    g_main_context_push_thread_default(context);
    // If no bus is found the thread simply ends. `started` stays true, so the search is not
    // repeated and caretOf() keeps answering with no caret.
    if (connect()) {
      // Null sender and path match every program and object. `this` is handed over as a raw
      // pointer, which holds because the destructor joins the thread before State is freed.
      g_dbus_connection_signal_subscribe(bus, nullptr, kEventObject, "TextCaretMoved", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onCaretMoved, this, nullptr);
      g_dbus_connection_signal_subscribe(bus, nullptr, kEventObject, "StateChanged", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onStateChanged, this, nullptr);
      // Programs send only the events some listener registered for.
      for (const char* event : kEvents) {
        // Sent without a callback, so a registry that is absent or slow does not hold up the loop.
        g_dbus_connection_call(bus, kRegistryName, kRegistryPath, kRegistryInterface, "RegisterEvent",
                               g_variant_new("(s@ass)", event, g_variant_new_strv(nullptr, 0), ""), nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs * 5, nullptr, nullptr, nullptr);
      }
      g_main_loop_run(loop);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
      bus = nullptr;
    }
    g_main_context_pop_thread_default(context);
  }

  // The accessibility bus, where one runs; neither it nor a session bus is
  // ever started for us.
  bool connect() {
    std::string address;
    if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a && *a) address = a;
    if (address.empty()) {
      // Only a session bus that runs: GLib would start one over X11 to find out.
      std::string session;
      if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) {
        // An address that is set is used as it is; the runtime folder's socket is tried only when
        // the variable is unset or empty.
        session = a;
      } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        std::string socket = std::string(run) + "/bus";
        if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) session = "unix:path=" + socket;
      }
      if (session.empty()) return false;
      // A private connection, not GLib's shared one, so closing it after the single question
      // affects nobody else in the process. It hides the member `bus`, which is set further down.
      GDBusConnection* bus =
          g_dbus_connection_new_for_address_sync(session.c_str(),
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, nullptr);
      if (!bus) return false;
      Variant reply(g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000,
                                                nullptr, nullptr));
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
      if (!reply) return false;
      const char* a = nullptr;
      // `&s` borrows the text from the reply, so it is copied into `address` before the reply is
      // released at the end of this block.
      g_variant_get(reply.get(), "(&s)", &a);
      if (a) address = a;
    }
    if (address.empty()) return false;
    bus = g_dbus_connection_new_for_address_sync(address.c_str(),
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, nullptr);
    return bus != nullptr;
  }

  // Blocks the watcher's thread for up to 200 ms and returns null on an error, a timeout or a
  // reply of another type. `args` is a floating variant that the call consumes.
  Variant call(const std::string& sender, const std::string& path, const char* interface, const char* method,
               GVariant* args, const char* replyType) {
    return Variant(g_dbus_connection_call_sync(bus, sender.c_str(), path.c_str(), interface, method, args,
                                               G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                               kCallTimeoutMs, nullptr, nullptr));
  }

  // Where the caret at `offset` of that text object is; its bottom-left corner.
  std::optional<std::array<int, 2>> extents(const std::string& sender, const std::string& path, int offset) {
    // Screen coordinates (0); past the last character, the one before it.
    for (int at : {offset, offset - 1}) {
      if (at < 0) continue;
      auto r = call(sender, path, kTextInterface, "GetCharacterExtents", g_variant_new("(iu)", at, 0u), "(iiii)");
      // A failed call ends the search instead of risking a second timeout on the same program.
      if (!r) return std::nullopt;
      int x, y, w, h;
      g_variant_get(r.get(), "(iiii)", &x, &y, &w, &h);
      // With the caret at offset 5 after five characters, 5 may give a height of 0; then character
      // 4 at x 100, y 40, 8 wide and 16 high gives {108, 56}. In an empty text offset 0 has no
      // character before it, so there is no answer.
      if (h > 0) return std::array<int, 2>{at == offset ? x : x + w, y + h};
    }
    return std::nullopt;
  }

  std::optional<int> caretOffset(const std::string& sender, const std::string& path) {
    auto r = call(sender, path, "org.freedesktop.DBus.Properties", "Get",
                  g_variant_new("(ss)", kTextInterface, "CaretOffset"), "(v)");
    if (!r) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(r.get(), "(v)", &boxed);
    // Unpacking "v" hands over a new reference, which this owner releases. The type is checked
    // next because the property's value comes from another program.
    Variant value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT32)) return std::nullopt;
    return g_variant_get_int32(value.get());
  }

  // Asks the bus itself, not the program, which process owns the connection. 0 means unknown, and
  // update() treats it as no caret.
  std::int64_t processOf(const std::string& sender) {
    auto r = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                  g_variant_new("(s)", sender.c_str()), "(u)");
    if (!r) return 0;
    guint32 pid = 0;
    g_variant_get(r.get(), "(u)", &pid);
    return pid;
  }

  // Reads the caret of one object and stores it, or clears it on failure. The bus calls run
  // without the lock, so caretOf() never waits for them. Letting go of the lock in between is fine
  // because only the watcher's thread changes `caret`.
  void update(const std::string& sender, const std::string& path, std::optional<int> offset) {
    if (!offset) offset = caretOffset(sender, path);
    std::optional<std::array<int, 2>> at = offset ? extents(sender, path, *offset) : std::nullopt;
    std::int64_t process = 0;
    {
      std::lock_guard lock(mutex);
      // A connection's process does not change, so the known one is reused and a round trip saved.
      if (caret && caret->sender == sender) process = caret->process;
    }
    if (at && !process) process = processOf(sender);
    std::lock_guard lock(mutex);
    if (!at || !process) {
      // Only the stored object's own failure clears the caret: if A is stored and reading B fails,
      // A stays.
      if (caret && caret->sender == sender && caret->path == path) caret.reset();
      return;
    }
    caret = Caret{process, sender, path, (*at)[0], (*at)[1]};
  }

  // Event arguments: (detail, detail1, detail2, any data, …).
  static int detail1(GVariant* params) {
    if (g_variant_n_children(params) < 2) return -1;
    Variant d(g_variant_get_child_value(params, 1));
    return g_variant_is_of_type(d.get(), G_VARIANT_TYPE_INT32) ? g_variant_get_int32(d.get()) : -1;
  }

  static std::string detail(GVariant* params) {
    if (g_variant_n_children(params) < 1) return {};
    Variant d(g_variant_get_child_value(params, 0));
    return g_variant_is_of_type(d.get(), G_VARIANT_TYPE_STRING) ? g_variant_get_string(d.get(), nullptr) : "";
  }

  static void onCaretMoved(GDBusConnection*, const char* sender, const char* path, const char*, const char*,
                           GVariant* params, gpointer data) {
    if (!sender || !path) return;
    int offset = detail1(params);
    static_cast<State*>(data)->update(sender, path, offset >= 0 ? std::optional<int>(offset) : std::nullopt);
  }

  static void onStateChanged(GDBusConnection*, const char* sender, const char* path, const char*, const char*,
                             GVariant* params, gpointer data) {
    if (!sender || !path || detail(params) != "focused") return;
    auto* self = static_cast<State*>(data);
    if (detail1(params) == 1) {
      self->update(sender, path, std::nullopt);
      return;
    }
    std::lock_guard lock(self->mutex);
    // Both names are compared because the new object's focus event may come before the old one's
    // loss, and that late loss must not clear the new caret.
    if (self->caret && self->caret->sender == sender && self->caret->path == path) self->caret.reset();
  }

  static gboolean onRefresh(gpointer data) {
    auto* self = static_cast<State*>(data);
    std::optional<Caret> c;
    {
      std::lock_guard lock(self->mutex);
      // Copied so that the lock is free again when update() takes it; the mutex is not recursive.
      c = self->caret;
    }
    // No offset is passed on, so it is read afresh along with the position.
    if (c && self->bus) self->update(c->sender, c->path, std::nullopt);
    return G_SOURCE_REMOVE;
  }
};

CaretWatcher::CaretWatcher() : state_(std::make_unique<State>()) {}

// No caretOf() may be running or follow, since `started` is read here without the lock. If it was
// never called there is no thread, context or loop to clean up.
CaretWatcher::~CaretWatcher() {
  if (!state_->started) return;
  // The quit is queued on the context, not called directly: while the thread is still in connect()
  // the loop is not running, and a direct quit would be lost when it starts. If the thread has
  // already ended, the queued call just goes away with the context.
  g_main_context_invoke(
      state_->context,
      +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  state_->thread.join();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

std::optional<std::array<int, 2>> CaretWatcher::caretOf(std::int64_t process) {
  std::lock_guard lock(state_->mutex);
  if (!state_->started) {
    // First asked: only then does the program look for an accessibility bus.
    state_->started = true;
    state_->context = g_main_context_new();
    state_->loop = g_main_loop_new(state_->context, FALSE);
    state_->thread = std::thread([s = state_.get()] { s->run(); });
    return std::nullopt;
  }
  const auto& c = state_->caret;
  // Also the result for a process other than the one whose caret was heard last, even if it has a
  // text field of its own.
  if (!c || c->process != process) return std::nullopt;
  auto now = std::chrono::steady_clock::now();
  // The answer below is the stored position, and the re-read serves later calls. Calls at 0, 100
  // and 260 ms queue re-reads at 0 and 260.
  if (now - state_->refreshedAt >= kRefreshEvery) {
    state_->refreshedAt = now;
    // Queued rather than run here, because the context belongs to the watcher's thread. That
    // matters: onRefresh() takes the mutex this function still holds.
    g_main_context_invoke(state_->context, State::onRefresh, state_.get());
  }
  return std::array<int, 2>{c->x, c->y};
}

}  // namespace pomu::senses
