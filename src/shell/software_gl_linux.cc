/*
 * Decides once whether GL is emulated and applies the answer to the web engine. Device files are
 * checked first; only if they leave the question open is a tiny EGL context made to read the
 * renderer's name. softwareGl() keeps the result for the life of the process, and both the
 * environment and the view settings follow from it. The environment has to be set before web
 * processes start, because they inherit it.
 */
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gdk/gdkx.h>

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/engine_gl_linux.h"
#include "shell/software_gl.h"

namespace pomu::shell {
namespace {

// One EGL display initialised for the question and terminated afterwards, so
// the web engine later starts from a clean state.
class EglDisplay {
 public:
  explicit EglDisplay(EGLDisplay display) : display_(display) {
    ready_ = display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr) == EGL_TRUE;
  }
  ~EglDisplay() {
    if (ready_) eglTerminate(display_);
    // Done even when initialising failed, as EGL keeps state per thread from the first call on.
    eglReleaseThread();
  }
  EglDisplay(const EglDisplay&) = delete;
  EglDisplay& operator=(const EglDisplay&) = delete;
  bool ready() const { return ready_; }
  EGLDisplay get() const { return display_; }

 private:
  EGLDisplay display_;
  bool ready_ = false;
};

class EglContext {
 public:
  // Each step runs only if the one before succeeded, so current() alone tells whether GL can be
  // called. The 1 by 1 off-screen surface is there just to make the context current.
  EglContext(EGLDisplay display, EGLConfig config) : display_(display) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    if (context_ != EGL_NO_CONTEXT) surface_ = eglCreatePbufferSurface(display_, config, size);
    current_ = surface_ != EGL_NO_SURFACE && eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
  }
  ~EglContext() {
    // The context is released first, since EGL puts off destroying anything still current.
    if (current_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  }
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  bool current() const { return current_; }

 private:
  EGLDisplay display_;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  bool current_ = false;
};

// Returns an empty string when any step fails or the display is not X11; an empty name matches no
// emulated renderer, so the answer becomes "not emulated".
std::string rendererName() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return {};
  EglDisplay display(eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gdk_x11_display_get_xdisplay(gdk))));
  if (!display.ready() || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return {};
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(display.get(), wanted, &config, 1, &count) != EGL_TRUE || count < 1) return {};
  // Declared after the display, so it is destroyed before the display is terminated.
  EglContext context(display.get(), config);
  if (!context.current()) return {};
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Copied now, because the text belongs to the context that ends with this function.
  return name ? std::string(name) : std::string();
}

// Render nodes under /dev/dri that this user can open.
std::vector<std::string> openableRenderNodes() {
  std::vector<std::string> nodes;
  DIR* dir = opendir("/dev/dri");
  if (!dir) return nodes;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Takes names such as "renderD128" and skips "card0", which is not a render node.
    if (name.rfind("renderD", 0) != 0) continue;
    std::string path = "/dev/dri/" + name;
    // Drawing needs the node both readable and writable.
    if (access(path.c_str(), R_OK | W_OK) == 0) nodes.push_back(std::move(path));
  }
  closedir(dir);
  return nodes;
}

bool askDevicesThenGl() {
  const std::vector<std::string> nodes = openableRenderNodes();
  const bool nvidia = access("/dev/nvidia0", F_OK) == 0;
  // Without a GPU to reach, the answer is known without loading GL into this
  // process (which costs start-up time and memory).
  if (glFromDevices(nodes, nvidia, g_getenv("LIBGL_ALWAYS_SOFTWARE")) == GlDevices::kEmulated) return true;
  return isSoftwareRendererName(rendererName());
}

}  // namespace

bool softwareGl() {
  // The first answer stays, even one from a failed query, so GDK's display should be open before
  // the first call.
  static const bool software = askDevicesThenGl();
  return software;
}

void prepareEngineForGl() {
  if (!softwareGl()) return;
  // FALSE keeps a value that is already set.
  for (const auto& [name, value] : emulatedGlEngineEnvironment()) g_setenv(name, value, FALSE);
}

ViewGl viewGl() {
  if (!softwareGl()) return {};
  return {.webgl = false, .canvasAcceleration = false};
}

void setUpViewForGl(WebKitSettings* settings) {
  // Only what is turned off is set; the engine's defaults stay otherwise.
  ViewGl gl = viewGl();
  if (!gl.webgl) webkit_settings_set_enable_webgl(settings, FALSE);
  if (!gl.canvasAcceleration) webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
}

}  // namespace pomu::shell
