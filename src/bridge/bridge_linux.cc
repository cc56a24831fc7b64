#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/command_table.h"
#include "bridge/window_ops.h"
#include "shell/app_origin.h"
#include "shell/window_shell_linux.h"

namespace pomu::bridge {

using nlohmann::json;

// A page's call waiting for its answer. The reply goes back exactly once,
// on the main thread; a call dropped without an answer still gets one.
struct Bridge::Pending {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  Pending(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~Pending() {
    if (reply) send(replyError("The host dropped this call."));
    g_object_unref(context);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  void send(const std::string& text) {
    if (!reply) return;
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    reply = nullptr;
  }
};

namespace {

struct Attachment {
  Bridge* bridge;
  std::string label;
};

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* attachment = static_cast<Attachment*>(data);
  auto pending = std::make_unique<Bridge::Pending>(reply, jsc_value_get_context(message));
  char* text = jsc_value_to_json(message, 0);
  std::string messageJson = text ? text : "null";
  g_free(text);
  attachment->bridge->receive(attachment->label, std::move(pending), messageJson);
  return TRUE;
}

struct WorkerJob {
  std::shared_ptr<const Bridge::Handler> handler;
  json args;
  std::string replyText;
  std::unique_ptr<Bridge::Pending> pending;
};

void runWorkerJob(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<WorkerJob*>(data);
  try {
    job->replyText = replyOf((*job->handler)(nullptr, job->args));
  } catch (const std::exception& e) {
    job->replyText = replyError(e.what());
  }
  g_task_return_boolean(task, TRUE);
}

}  // namespace

Bridge::Bridge(shell::WindowShell& shell, CommandTable commands) : shell_(shell), commands_(commands) {}

Bridge::~Bridge() = default;

void Bridge::attach(shell::HostWindow& window) {
  auto* attachment = new Attachment{this, window.label};
  WebKitUserContentManager* content = window.native->content;
  g_signal_connect_data(
      content, "script-message-with-reply-received::pomu", G_CALLBACK(onMessage), attachment,
      +[](gpointer data, GClosure*) { delete static_cast<Attachment*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pomu", nullptr);
}

void Bridge::replaceHandler(std::string_view command, Handler handler) {
  replaced_[std::string(command)] = std::make_shared<const Handler>(std::move(handler));
}

void Bridge::receive(const std::string& label, std::unique_ptr<Pending> pending, const std::string& messageJson) {
  shell::HostWindow* caller = shell_.find(label);
  // Only a document at the app's own origin may call: a window that was led
  // elsewhere (it cannot be, but a check costs nothing) gets no host.
  const char* uri = caller ? webkit_web_view_get_uri(caller->native->view) : nullptr;
  if (!caller || !uri || !shell::isAppUri(uri)) {
    pending->send(replyError("This page may not call the host."));
    return;
  }
  auto prepared = prepareMessage(commands_, label, messageJson);
  if (auto* bad = std::get_if<std::string>(&prepared)) {
    pending->send(replyError(*bad));
    return;
  }
  auto& call = std::get<PreparedCall>(prepared);
  const CommandInfo& command = *call.command;
  auto replaced = replaced_.find(command.name);
  auto handler = replaced != replaced_.end() ? replaced->second : std::make_shared<const Handler>(command.run);

  if (command.runsOn == RunsOn::kWorker) {
    auto* job = new WorkerJob{std::move(handler), std::move(call.args), {}, std::move(pending)};
    GTask* task = g_task_new(
        nullptr, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer) {
          auto* j = static_cast<WorkerJob*>(g_task_get_task_data(G_TASK(result)));
          // Sent and released here, on the main thread, whichever thread drops the task last.
          auto pending = std::move(j->pending);
          pending->send(j->replyText);
        },
        nullptr);
    g_task_set_task_data(
        task, job, +[](gpointer data) { delete static_cast<WorkerJob*>(data); });
    // The answer goes back ahead of the loop's ordinary work (WebKit's own
    // messages, input), as a main-thread command's does; a page polling a
    // worker command waits on it.
    g_task_set_priority(task, G_PRIORITY_HIGH);
    g_task_run_in_thread(task, runWorkerJob);
    g_object_unref(task);
    return;
  }

  std::unique_ptr<WindowOps> window = windowOpsFor(*caller);
  try {
    pending->send(replyOf((*handler)(window.get(), call.args)));
  } catch (const std::exception& e) {
    pending->send(replyError(e.what()));
  }
}

}  // namespace pomu::bridge
