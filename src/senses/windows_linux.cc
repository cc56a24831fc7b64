// The window probe on X11: EWMH properties read over an XCB connection of
// the senses' own (GDK's display belongs to the main thread). XCB is
// thread-safe, and every request here is a checked one whose error comes back
// as a reply, so a stale or made-up window id is an answer, never an exit.
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>

#include "senses/caret.h"
#include "senses/senses.h"

namespace pomu::senses {
namespace {

// Indexes into Connection::atoms. The fixed names come first, in the same order as kFixedAtoms,
// and kFirstType (11) marks where the window types begin, in the order of kTypeNames. DOCK is
// entry 1 there, so its atom sits at 12. A new fixed name goes before kFirstType and at the same
// place in both lists.
enum AtomIndex {
  kActiveWindow,
  kClientList,
  kWmState,
  kStateHidden,
  kStateMaxVert,
  kStateMaxHorz,
  kStateFullscreen,
  kWindowType,
  kFrameExtents,
  kGtkFrameExtents,
  kWmPid,
  kFirstType,
};

// Stored without their common prefix, because read() reports these short names as they stand while
// open() adds the prefix to intern them.
constexpr const char* kTypeNames[] = {
    "DESKTOP", "DOCK",          "TOOLBAR",    "MENU",    "UTILITY",      "SPLASH", "DIALOG",
    "NORMAL",  "DROPDOWN_MENU", "POPUP_MENU", "TOOLTIP", "NOTIFICATION", "COMBO",  "DND",
};
constexpr int kTypeCount = static_cast<int>(std::size(kTypeNames));
constexpr int kAtomCount = kFirstType + kTypeCount;

// Sized by kFirstType, so a name too many does not compile, but a missing one leaves a null
// pointer that open() would hand to strlen.
constexpr const char* kFixedAtoms[kFirstType] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
    "_NET_WM_PID",
};

// Longest client list read (windows); far beyond any desktop's.
constexpr uint32_t kMaxClients = 8192;
// A display that went away is tried again at most this often.
constexpr auto kReconnectPause = std::chrono::seconds(2);

// XCB allocates replies with malloc, so they go back through free, not delete.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Takes a reply and frees its error: a failed request is just no reply.
template <class T, class Cookie, class Fn>
Reply<T> take(xcb_connection_t* c, Fn fn, Cookie cookie) {
  // Starts null because XCB fills it only on failure, and free accepts null.
  xcb_generic_error_t* error = nullptr;
  Reply<T> reply(fn(c, cookie, &error));
  std::free(error);
  return reply;
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return take<xcb_get_property_reply_t>(c, xcb_get_property_reply, cookie);
}

// 32-bit items of a property reply of the expected type.
std::span<const uint32_t> items32(const xcb_get_property_reply_t* r, xcb_atom_t type) {
  // A property the window lacks comes back with format 0 and no type, so it ends here too as an
  // empty list. The span points into the reply, which the caller must keep alive while reading it.
  if (!r || r->format != 32 || r->type != type) return {};
  auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
  // The length is in bytes: 16 bytes are 4 items.
  return {data, static_cast<size_t>(xcb_get_property_value_length(r)) / 4};
}

// A missing or short property gives default extents. The values keep the order of the property:
// left, right, top, bottom. A width of 4096 or more counts as 0, which also catches a negative
// number stored by a client: -1 reads as 4294967295.
Extents extentsOf(const xcb_get_property_reply_t* r) {
  auto v = items32(r, XCB_ATOM_CARDINAL);
  if (v.size() < 4) return {};
  // Sane widths only: a frame is never a screen wide.
  auto w = [](uint32_t x) { return x < 4096 ? static_cast<int>(x) : 0; };
  return {w(v[0]), w(v[1]), w(v[2]), w(v[3])};
}

// One X connection with what is looked up once for it: the root window, the screen size and the
// atoms. These are filled by open() and only read afterwards, so callers on several threads can
// share it.
struct Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  int screenWidth = 0, screenHeight = 0;
  std::array<xcb_atom_t, kAtomCount> atoms{};
  // True when the server can list monitors. It guards both sending that request and taking its
  // reply, so an unsent cookie is never waited for.
  bool randrMonitors = false;

  ~Connection() {
    if (c) xcb_disconnect(c);
  }

  static std::unique_ptr<Connection> open() {
    auto conn = std::make_unique<Connection>();
    int screenNumber = 0;
    conn->c = xcb_connect(nullptr, &screenNumber);
    // XCB returns an object even when connecting fails, so the error has to be asked for. Every
    // early return here lets the destructor disconnect.
    if (xcb_connection_has_error(conn->c)) return nullptr;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn->c));
    // Walks to the screen the display name chose: ":0.1" gives screen 1 and one step. Running out
    // of screens counts as a failed open.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return nullptr;
    conn->root = it.data->root;
    conn->screenWidth = it.data->width_in_pixels;
    conn->screenHeight = it.data->height_in_pixels;

    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies;
    std::string typeAtoms[kTypeCount];
    for (int i = 0; i < kAtomCount; ++i) {
      const char* name;
      if (i < kFirstType) {
        name = kFixedAtoms[i];
      } else {
        typeAtoms[i - kFirstType] = std::string("_NET_WM_WINDOW_TYPE_") + kTypeNames[i - kFirstType];
        name = typeAtoms[i - kFirstType].c_str();
      }
      // The 0 asks the server to create a name nobody has used yet, so an atom without a reply
      // means a failed request, not an unknown name. The requests go out together and are answered
      // in the second loop, which saves a round trip per name.
      cookies[i] = xcb_intern_atom(conn->c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    }
    bool randr = xcb_get_extension_data(conn->c, &xcb_randr_id)->present;
    xcb_randr_query_version_cookie_t version{};
    if (randr) version = xcb_randr_query_version(conn->c, 1, 5);
    for (int i = 0; i < kAtomCount; ++i) {
      auto r = take<xcb_intern_atom_reply_t>(conn->c, xcb_intern_atom_reply, cookies[i]);
      if (!r) return nullptr;
      conn->atoms[i] = r->atom;
    }
    if (randr) {
      auto v = take<xcb_randr_query_version_reply_t>(conn->c, xcb_randr_query_version_reply, version);
      // Listing monitors came with RandR 1.5, so an answer of 1.4 leaves this false and monitors()
      // falls back to the whole screen.
      conn->randrMonitors = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    }
    return conn;
  }

  xcb_get_property_cookie_t ask(xcb_window_t w, AtomIndex a, xcb_atom_t type, uint32_t longs) const {
    return xcb_get_property(c, 0, w, atoms[a], type, 0, longs);
  }

  // The result is never empty: without RandR monitors, or when the request fails, the whole screen
  // stands in as one monitor. Rectangles hold edges, not sizes, so a monitor at x 1920 that is
  // 2560 wide ends at 4480.
  std::vector<Rect> monitors(xcb_randr_get_monitors_cookie_t cookie) const {
    std::vector<Rect> out;
    if (randrMonitors) {
      if (auto r = take<xcb_randr_get_monitors_reply_t>(c, xcb_randr_get_monitors_reply, cookie)) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
          const auto& m = *it.data;
          out.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
        }
      }
    }
    if (out.empty()) out.push_back({0, 0, screenWidth, screenHeight});
    return out;
  }
};

// The requests sent about one window, waiting for their replies.
struct Asked {
  // Stays 0 for an id that was skipped; its cookies were never sent and must not be waited for.
  xcb_window_t w = 0;
  xcb_get_window_attributes_cookie_t attrs;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_property_cookie_t wmClass, types, state, frame, shadow, pid;
};

class X11Windows final : public WindowProbe {
 public:
  // Gives one entry per id, in the order of `ids`, empty for an id that is out of range, gone or
  // not counted as a window. `active` may be null; otherwise it is 0 unless the window manager
  // names a window.
  std::vector<std::optional<WindowFacts>> facts(std::span<const WindowId> ids, WindowId* active) override {
    std::vector<std::optional<WindowFacts>> out(ids.size());
    if (active) *active = 0;
    // Held as a shared pointer for the whole call, so another thread dropping the connection
    // cannot close it under the requests below.
    auto conn = connection();
    if (!conn) return out;
    xcb_connection_t* c = conn->c;

    // Every request first, then every reply: one round trip for them all.
    xcb_get_property_cookie_t activeCookie{};
    if (active) activeCookie = conn->ask(conn->root, kActiveWindow, XCB_ATOM_WINDOW, 1);
    std::vector<Asked> asked(ids.size());
    auto clients = conn->ask(conn->root, kClientList, XCB_ATOM_WINDOW, kMaxClients);
    xcb_randr_get_monitors_cookie_t monitors{};
    if (conn->randrMonitors) monitors = xcb_randr_get_monitors(c, conn->root, 1);
    for (size_t i = 0; i < ids.size(); ++i) {
      // X ids are 29 bits; 0 is none and the root is not a window the owner works in.
      if (ids[i] == 0 || ids[i] > 0xFFFFFFFFu || ids[i] == conn->root) continue;
      Asked& a = asked[i];
      a.w = static_cast<xcb_window_t>(ids[i]);
      a.attrs = xcb_get_window_attributes(c, a.w);
      a.geometry = xcb_get_geometry(c, a.w);
      // Geometry gives a position relative to the parent, often the window manager's frame, so the
      // window's own corner (0, 0) is translated to root coordinates instead.
      a.origin = xcb_translate_coordinates(c, a.w, conn->root, 0, 0);
      // Lengths are counted in 4-byte units, so 64 reads up to 256 bytes of class names.
      a.wmClass = xcb_get_property(c, 0, a.w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64);
      a.types = conn->ask(a.w, kWindowType, XCB_ATOM_ATOM, 16);
      a.state = conn->ask(a.w, kWmState, XCB_ATOM_ATOM, 32);
      a.frame = conn->ask(a.w, kFrameExtents, XCB_ATOM_CARDINAL, 4);
      a.shadow = conn->ask(a.w, kGtkFrameExtents, XCB_ATOM_CARDINAL, 4);
      a.pid = conn->ask(a.w, kWmPid, XCB_ATOM_CARDINAL, 1);
    }
    if (active) {
      // The first wait for a reply also flushes the requests queued above.
      auto r = property(c, activeCookie);
      if (auto v = items32(r.get(), XCB_ATOM_WINDOW); !v.empty()) *active = v[0];
    }
    auto clientsR = property(c, clients);
    std::vector<Rect> screens = conn->monitors(monitors);
    // Points into clientsR, which therefore has to live until the loop is done.
    auto list = items32(clientsR.get(), XCB_ATOM_WINDOW);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (asked[i].w) out[i] = read(*conn, asked[i], list, screens);
    }
    dropIfBroken(conn);
    return out;
  }

  std::optional<std::array<int, 2>> caret(WindowId, const WindowFacts& facts) override {
    // The caret is looked up by process, not by window, so a window that did not give a usable
    // process id has none.
    if (facts.process <= 0) return std::nullopt;
    return caret_.caretOf(facts.process);
  }

 private:
  // Takes every reply about one window (each must be taken) and makes its facts.
  static std::optional<WindowFacts> read(const Connection& conn, const Asked& a, std::span<const uint32_t> clients,
                                         const std::vector<Rect>& screens) {
    xcb_connection_t* c = conn.c;
    auto attrsR = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, a.attrs);
    auto geometryR = take<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, a.geometry);
    auto originR = take<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, a.origin);
    auto classR = property(c, a.wmClass);
    auto typesR = property(c, a.types);
    auto stateR = property(c, a.state);
    auto frameR = property(c, a.frame);
    auto shadowR = property(c, a.shadow);
    auto pidR = property(c, a.pid);
    // Checked only after the last reply is taken, since XCB would keep an untaken one in memory
    // for as long as the connection lives. A window closed midway fails here; missing properties
    // alone do not.
    if (!attrsR || !geometryR || !originR) return std::nullopt;
    // Under a window manager only its managed windows count: not the frames
    // around them, not pop-ups.
    if (!clients.empty()) {
      if (std::find(clients.begin(), clients.end(), a.w) == clients.end()) return std::nullopt;
    } else if (attrsR->override_redirect) {
      return std::nullopt;
    }

    WindowFacts f;
    if (classR && classR->format == 8) {
      const char* data = static_cast<const char*>(xcb_get_property_value(classR.get()));
      std::string both(data, static_cast<size_t>(xcb_get_property_value_length(classR.get())));
      // The property holds two strings, each ended by a NUL. "xterm\0XTerm\0" splits at 5 into
      // instance "xterm" and class "XTerm". Without a NUL the whole text is the instance and the
      // class stays empty.
      size_t nul = both.find('\0');
      f.instance = both.substr(0, nul);
      if (nul != std::string::npos) {
        std::string rest = both.substr(nul + 1);
        f.className = rest.substr(0, rest.find('\0'));
      }
    }
    // A window may list several types; they keep its order, and atoms not among kTypeNames are
    // passed over.
    for (uint32_t t : items32(typesR.get(), XCB_ATOM_ATOM)) {
      for (int i = 0; i < kTypeCount; ++i) {
        if (conn.atoms[kFirstType + i] == t) f.types.emplace_back(kTypeNames[i]);
      }
    }
    bool hidden = false, maxV = false, maxH = false;
    for (uint32_t st : items32(stateR.get(), XCB_ATOM_ATOM)) {
      hidden |= st == conn.atoms[kStateHidden];
      maxV |= st == conn.atoms[kStateMaxVert];
      maxH |= st == conn.atoms[kStateMaxHorz];
      f.fullscreen |= st == conn.atoms[kStateFullscreen];
    }
    // A window stretched in one direction only does not count as maximized.
    f.maximized = maxV && maxH;
    // Viewable means the window and its ancestors are mapped. Some window managers keep minimised
    // windows mapped, so the hidden state is checked as well.
    f.shown = attrsR->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
    if (auto p = items32(pidR.get(), XCB_ATOM_CARDINAL); !p.empty()) f.process = p[0];
    f.own = f.process == static_cast<std::int64_t>(getpid());

    // Position and size become edges: a corner at (100, 50) with 800 by 600 gives 100, 50, 900,
    // 650.
    Rect client{originR->dst_x, originR->dst_y, originR->dst_x + geometryR->width, originR->dst_y + geometryR->height};
    Rect visible = visibleFrame(client, extentsOf(frameR.get()), extentsOf(shadowR.get()));
    // An empty rectangle leaves frame and monitor at their defaults, but the other facts are still
    // returned.
    if (visible.r > visible.l && visible.b > visible.t) {
      f.frame = visible;
      f.monitor = nearestMonitor(visible, screens);
    }
    return f;
  }

  // Returns the shared connection, opening it on first use, or null while there is none. The lock
  // is held while opening, so callers arriving together make one attempt.
  std::shared_ptr<Connection> connection() {
    std::lock_guard lock(mutex_);
    if (conn_ && !xcb_connection_has_error(conn_->c)) return conn_;
    conn_.reset();
    auto now = std::chrono::steady_clock::now();
    if (tried_ && now - *tried_ < kReconnectPause) return nullptr;
    // Noted before opening so that a failure counts too: after a failed try at 0 s, a call at 1 s
    // gets null at once and one at 2 s tries again.
    tried_ = now;
    conn_ = Connection::open();
    return conn_;
  }

  // After a failed reply: a connection that broke is replaced on a later call.
  void dropIfBroken(const std::shared_ptr<Connection>& conn) {
    if (!xcb_connection_has_error(conn->c)) return;
    std::lock_guard lock(mutex_);
    // Another thread may already have replaced the connection, so only the one that broke is
    // dropped.
    if (conn_ == conn) conn_.reset();
  }

  // Guards conn_ and tried_, not the requests, which run outside the lock.
  std::mutex mutex_;
  std::shared_ptr<Connection> conn_;
  std::optional<std::chrono::steady_clock::time_point> tried_;
  CaretWatcher caret_;
};

}  // namespace

// No X connection is opened here; the first call of facts() does that.
std::unique_ptr<WindowProbe> newDesktopWindowProbe() { return std::make_unique<X11Windows>(); }

}  // namespace pomu::senses
