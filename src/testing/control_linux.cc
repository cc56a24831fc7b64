#include <gdk/gdkx.h>
#include <gio/gunixsocketaddress.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/window_ops.h"
#include "shell/section_script.h"
#include "shell/window_labels.h"
#include "shell/window_shell_linux.h"
#include "testing/control.h"

namespace pomu::testing {
namespace {

using nlohmann::json;

// One request per line, one JSON answer per line: {"ok":…,"value"|"error":…}.
// Shared by the read loop and every evaluation still running, so a client
// that goes away early leaves nothing dangling.
struct Connection {
  // The connection owns one reference to the socket and one to the input stream, released in the
  // destructor. The four pointers below are borrowed from UnixControl, so a connection must not
  // handle requests after that object is gone.
  GSocketConnection* socket;
  GDataInputStream* in;
  shell::WindowShell* shell;
  bridge::Bridge* bridge;
  std::function<tray::Tray*()>* tray;
  std::function<void(int)>* exit;
  // Set when reading ends; answers of evaluations that finish later are then dropped.
  bool closed = false;

  Connection(GSocketConnection* s, GDataInputStream* i, shell::WindowShell* sh, bridge::Bridge* b,
             std::function<tray::Tray*()>* t, std::function<void(int)>* e)
      : socket(s), in(i), shell(sh), bridge(b), tray(t), exit(e) {}
  ~Connection() {
    g_object_unref(in);
    g_object_unref(socket);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send(const json& reply) {
    if (closed) return;
    // Without indentation, line breaks inside strings are escaped, so an answer stays on one line.
    // Invalid UTF-8 is replaced, where the default handler would throw.
    std::string line = reply.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(socket));
    g_output_stream_write_all(out, line.data(), line.size(), nullptr, nullptr, nullptr);
  }
  void fail(json id, const std::string& text) { send({{"id", id}, {"ok", false}, {"error", text}}); }
  void ok(json id, json value) { send({{"id", id}, {"ok", true}, {"value", std::move(value)}}); }
};

using ConnectionRef = std::shared_ptr<Connection>;

// Declared ahead because onLine and readNext call each other.
void readNext(ConnectionRef c);

json windowState(shell::HostWindow& host) {
  shell::NativeWindow& w = *host.native;
  // Null until the widget is realized; the state then reports viewable and iconified as false and
  // xid as null. "visible" is only the widget's own flag, while "viewable" needs the window and
  // its ancestors to be mapped.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  json state{{"label", host.label},
             {"title", gtk_window_get_title(w.window) ? gtk_window_get_title(w.window) : ""},
             {"visible", static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w.window)))},
             {"viewable", gdk ? static_cast<bool>(gdk_window_is_viewable(gdk)) : false},
             {"iconified", gdk ? (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0 : false},
             {"xid", gdk ? json(static_cast<unsigned long>(gdk_x11_window_get_xid(gdk))) : json(nullptr)},
             {"uri", webkit_web_view_get_uri(w.view) ? webkit_web_view_get_uri(w.view) : ""}};
  return state;
}

// Carries the request's id to the callback and keeps the connection alive while the script runs.
// handle allocates it and onEvaluated deletes it on both outcomes.
struct EvalJob {
  ConnectionRef c;
  json id;
};

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<EvalJob*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    job->c->fail(job->id, error ? error->message : "evaluation failed");
    if (error) g_error_free(error);
  } else {
    json out = nullptr;
    // JSON has no undefined, so a script that returns nothing is answered with null.
    if (!jsc_value_is_undefined(value)) {
      char* text = jsc_value_to_json(value, 0);
      out = text ? json::parse(text, nullptr, false) : json(nullptr);
      g_free(text);
    }
    job->c->ok(job->id, std::move(out));
    g_object_unref(value);
  }
  delete job;
}

void handle(const ConnectionRef& c, const json& request) {
  json id = request.value("id", json(nullptr));
  std::string op = request.value("op", "");
  if (op == "windows") {
    json list = json::array();
    for (auto* w : c->shell->all()) list.push_back(windowState(*w));
    c->ok(id, list);
  } else if (op == "eval") {
    shell::HostWindow* w = c->shell->find(request.value("label", ""));
    if (!w) {
      c->fail(id, "no such window");
      return;
    }
    std::string body = request.value("script", "");
    webkit_web_view_call_async_javascript_function(w->native->view, body.c_str(), static_cast<gssize>(body.size()),
                                                   nullptr, nullptr, nullptr, nullptr, onEvaluated, new EvalJob{c, id});
  } else if (op == "open_editor") {
    std::optional<std::string> page;
    if (request.contains("page") && request["page"].is_string()) page = request["page"].get<std::string>();
    c->shell->openEditorWindow(shell::sectionScript(page));
    c->ok(id, nullptr);
  } else if (op == "close") {
    // As the frame's close button does.
    shell::HostWindow* w = c->shell->find(request.value("label", ""));
    if (w) gtk_window_close(w->native->window);
    c->ok(id, w != nullptr);
  } else if (op == "tray") {
    tray::Tray* t = (*c->tray)();
    json items = json::array();
    if (t) {
      for (const auto& item : t->items())
        items.push_back({{"id", item.id}, {"text", item.text}, {"checked", item.checked}});
    }
    c->ok(id, items);
  } else if (op == "tray_names") {
    tray::Tray* t = (*c->tray)();
    c->ok(id, t ? json(t->names()) : json::array());
  } else if (op == "tray_choose") {
    tray::Tray* t = (*c->tray)();
    if (t) t->choose(request.value("item", ""));
    c->ok(id, t != nullptr);
  } else if (op == "slow_workers") {
    // Worker commands that take `ms` and report which thread ran them.
    int ms = request.value("ms", 0);
    for (const char* name : {"sense", "cloud_google_login"}) {
      c->bridge->replaceHandler(name, [ms](bridge::WindowOps*, const json&) {
        g_usleep(static_cast<gulong>(ms) * 1000);
        return bridge::CallResult::ok({{"mainThread", static_cast<bool>(g_main_context_is_owner(nullptr))}});
      });
    }
    c->ok(id, nullptr);
  } else if (op == "quit") {
    const int status = request.value("status", 0);
    c->ok(id, nullptr);
    (*c->exit)(status);
  } else {
    c->fail(id, "unknown op");
  }
}

// A field of the wrong JSON type is answered as a bad request, like any
// other mistake of the client.
void handleLine(const ConnectionRef& c, const std::string& line) {
  // Parsing without exceptions yields a discarded value for broken text, which fails the object
  // test below just as an array or a number does.
  json request = json::parse(line, nullptr, false);
  if (!request.is_object()) {
    c->fail(nullptr, "not a JSON object");
    return;
  }
  try {
    handle(c, request);
  } catch (const json::exception& e) {
    c->fail(request.contains("id") ? request["id"] : json(nullptr), std::string("bad request: ") + e.what());
  }
}

void onLine(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes the reference out of its heap holder and frees the holder, so both ways out of this
  // function release it.
  ConnectionRef c = std::move(*static_cast<ConnectionRef*>(data));
  delete static_cast<ConnectionRef*>(data);
  gsize length = 0;
  // Null stands for the end of the stream, a read error or a line that is not valid UTF-8; any of
  // them ends the connection, as no further read is started.
  char* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  if (!line) {
    // Evaluations still running keep the connection until they finish.
    c->closed = true;
    return;
  }
  handleLine(c, std::string(line, length));
  g_free(line);
  readNext(std::move(c));
}

void readNext(ConnectionRef c) {
  // Fetched before the call because argument order is unspecified: c could already be moved from
  // when c->in is read.
  GDataInputStream* in = c->in;
  g_data_input_stream_read_line_async(in, G_PRIORITY_DEFAULT, nullptr, onLine, new ConnectionRef(std::move(c)));
}

class UnixControl final : public TestControl {
 public:
  UnixControl(shell::WindowShell& shell, bridge::Bridge& bridge, std::function<tray::Tray*()> tray,
              std::function<void(int)> exit, const std::string& path)
      : shell_(shell),
        bridge_(bridge),
        tray_(std::move(tray)),
        exit_(std::move(exit)),
        service_(g_socket_service_new()) {
    // A socket file left by an earlier run would make the bind fail.
    unlink(path.c_str());
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    GError* error = nullptr;
    // Only this user may drive the program, whatever the umask: the socket is
    // made with no rights for others (this runs at start-up, before the
    // threads that could create files of their own), then set to 0600.
    const mode_t umaskBefore = umask(0077);
    const bool bound = g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
    umask(umaskBefore);
    if (bound) {
      chmod(path.c_str(), 0600);
    } else {
      // A failed bind is only reported; the program goes on without a working control channel.
      std::fprintf(stderr, "pomu-test: control socket: %s\n", error->message);
      g_error_free(error);
    }
    g_object_unref(address);
    g_signal_connect(service_, "incoming", G_CALLBACK(onIncoming), this);
    g_socket_service_start(service_);
  }
  // Stopping ends the accepting of connections and the unref lets go of the listener. The socket
  // file stays on disk until the next start removes it.
  ~UnixControl() override {
    g_socket_service_stop(service_);
    g_object_unref(service_);
  }

 private:
  static gboolean onIncoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer self) {
    auto* control = static_cast<UnixControl*>(self);
    // The signal only lends the socket, so a reference is taken for the Connection. The pointers
    // lead into this object's members.
    readNext(std::make_shared<Connection>(G_SOCKET_CONNECTION(g_object_ref(socket)),
                                          g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket))),
                                          &control->shell_, &control->bridge_, &control->tray_, &control->exit_));
    return TRUE;
  }

  shell::WindowShell& shell_;
  bridge::Bridge& bridge_;
  std::function<tray::Tray*()> tray_;
  std::function<void(int)> exit_;
  GSocketService* service_;
};

}  // namespace

std::unique_ptr<TestControl> startTestControl(shell::WindowShell& shell, bridge::Bridge& bridge,
                                              std::function<tray::Tray*()> tray, std::function<void(int)> exit) {
  // The tests and benchmarks time start-up to this line: the moment the
  // window is mapped.
  shell.addWindowHook([](shell::HostWindow& host) {
    shell::NativeWindow& w = *host.native;
    // Page console messages go to the host's output, where the tests read them.
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(w.view), TRUE);
    const bool pet = host.label == shell::kPetLabel;
    g_signal_connect(w.window, "map", G_CALLBACK(+[](GtkWidget*, gpointer label) {
                       std::fprintf(stderr, "pomu-test: mapped %s\n", static_cast<const char*>(label));
                       std::fflush(stderr);
                     }),
                     const_cast<char*>(pet ? shell::kPetLabel.data() : shell::kEditorLabel.data()));
  });
  // The tests order the page's show call against the map.
  bridge.replaceHandler("window.show", [](bridge::WindowOps* window, const json& args) {
    std::fprintf(stderr, "pomu-test: call window.show\n");
    return bridge::window_commands::show(*window, args);
  });
  const char* path = std::getenv("POMU_TEST_CONTROL");
  if (!path || !*path) return nullptr;
  return std::make_unique<UnixControl>(shell, bridge, std::move(tray), std::move(exit), path);
}

}  // namespace pomu::testing
