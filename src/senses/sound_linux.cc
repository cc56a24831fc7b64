// The sound probe on PulseAudio (and PipeWire's PulseAudio server): one
// context on a threaded main loop of its own.
//
// The level is a peak-detecting record stream on the monitor of the default
// sink, kept open and moved to the new default sink when it changes; it lets
// an idle sink suspend, and a sink that delivers nothing plays nothing.
// Microphone use is kept current from the server's change events: a record
// stream that is not corked, on a source that is not a monitor.
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <string>

#include "build_config.h"
#include "senses/senses.h"

namespace pomu::senses {
namespace {

using Clock = std::chrono::steady_clock;

// Level samples a second; each is the peak of its stretch of sound.
constexpr uint32_t kMeterRate = 10;
// A meter silent this long reports 0 (its sink suspended or went quiet).
constexpr auto kLevelMaxAge = std::chrono::milliseconds(400);
// Without a sound server, a new connection is tried at most this often.
constexpr auto kReconnectPause = std::chrono::seconds(10);
// A meter that could not start is tried again after this.
constexpr auto kMeterRetryPause = std::chrono::seconds(1);

long long sinceEpochMs(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

class PulseSound final : public SoundProbe {
 public:
  PulseSound() : loop_(pa_threaded_mainloop_new()) {
    if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
  }

  ~PulseSound() override {
    if (!loop_) return;
    pa_threaded_mainloop_stop(loop_);
    dropMeter();
    dropContext();
    pa_threaded_mainloop_free(loop_);
  }

  PulseSound(const PulseSound&) = delete;
  PulseSound& operator=(const PulseSound&) = delete;

  std::optional<float> peak() override {
    if (!loop_) return std::nullopt;
    {
      LoopLock lock(loop_);
      if (!ensureContext()) return std::nullopt;
      wantMeter_ = true;
      if (ready() && !meter_ && !meterStarting_ && Clock::now() >= meterRetryAt_) startMeter();
    }
    if (Clock::now() - Clock::time_point(std::chrono::milliseconds(levelAt_.load())) > kLevelMaxAge) return 0.0f;
    float level = level_.load();
    if (!std::isfinite(level)) return std::nullopt;
    return level;
  }

  bool microphoneInUse() override {
    if (!loop_) return false;
    LoopLock lock(loop_);
    if (!ensureContext()) return false;
    if (!wantMic_) {
      wantMic_ = true;
      if (ready()) refreshMic();
    }
    return micInUse_;
  }

 private:
  bool ready() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }

  // Under the loop lock: a context that is ready or on its way. False when
  // no sound server answers.
  bool ensureContext() {
    if (context_) {
      pa_context_state_t s = pa_context_get_state(context_);
      if (s != PA_CONTEXT_FAILED && s != PA_CONTEXT_TERMINATED) return true;
      if (Clock::now() - failedAt_ < kReconnectPause) return false;
      dropMeter();
      dropContext();
    }
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, config::kProductName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, config::kAppId);
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), config::kProductName, props);
    pa_proplist_free(props);
    if (!context_) {
      failedAt_ = Clock::now();
      return false;
    }
    pa_context_set_state_callback(context_, onContextState, this);
    // Never start a sound server just to look at it.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      failedAt_ = Clock::now();
      return false;
    }
    return true;
  }

  void dropContext() {
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    micInUse_ = false;
    micSourcesDone_ = false;
    meterStarting_ = false;
  }

  void dropMeter() {
    if (!meter_) return;
    pa_stream_set_state_callback(meter_, nullptr, nullptr);
    pa_stream_set_read_callback(meter_, nullptr, nullptr);
    pa_stream_disconnect(meter_);
    pa_stream_unref(meter_);
    meter_ = nullptr;
    meterSink_.clear();
  }

  static void onContextState(pa_context* c, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    switch (pa_context_get_state(c)) {
      case PA_CONTEXT_READY:
        pa_context_set_subscribe_callback(c, onServerEvent, self);
        pa_operation_unref(pa_context_subscribe(
            c,
            pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
                                   PA_SUBSCRIPTION_MASK_SOURCE),
            nullptr, nullptr));
        if (self->wantMeter_) self->startMeter();
        if (self->wantMic_) self->refreshMic();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        self->failedAt_ = Clock::now();
        self->dropMeter();
        self->micInUse_ = false;
        break;
      default:
        break;
    }
  }

  static void onServerEvent(pa_context*, pa_subscription_event_type_t event, uint32_t, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // A server change may be a new default sink: follow it.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER && self->wantMeter_) self->startMeter();
    if ((facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT || facility == PA_SUBSCRIPTION_EVENT_SOURCE) &&
        self->wantMic_) {
      self->refreshMic();
    }
  }

  // The meter: server info (default sink), that sink's monitor, a stream on it.
  void startMeter() {
    meterStarting_ = true;
    pa_operation_unref(pa_context_get_server_info(context_, onServerInfo, this));
  }

  static void onServerInfo(pa_context* c, const pa_server_info* info, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    if (!info || !info->default_sink_name) {
      self->meterFailed();
      return;
    }
    if (self->meter_ && self->meterSink_ == info->default_sink_name) {
      self->meterStarting_ = false;
      return;
    }
    pa_operation_unref(pa_context_get_sink_info_by_name(c, info->default_sink_name, onSinkInfo, self));
  }

  static void onSinkInfo(pa_context* c, const pa_sink_info* sink, int eol, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    if (eol < 0) {
      self->meterFailed();
      return;
    }
    if (eol > 0 || !sink) {
      if (self->meterStarting_) self->meterFailed();
      return;
    }
    self->dropMeter();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kMeterRate, 1};
    pa_stream* s = pa_stream_new(c, "Pomu level", &spec, nullptr);
    if (!s) {
      self->meterFailed();
      return;
    }
    pa_stream_set_state_callback(s, onMeterState, self);
    pa_stream_set_read_callback(s, onMeterRead, self);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = sizeof(float);
    auto flags = pa_stream_flags_t(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                   PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(s, sink->monitor_source_name, &attr, flags) < 0) {
      pa_stream_set_state_callback(s, nullptr, nullptr);
      pa_stream_set_read_callback(s, nullptr, nullptr);
      pa_stream_unref(s);
      self->meterFailed();
      return;
    }
    self->meter_ = s;
    self->meterSink_ = sink->name;
    self->meterStarting_ = false;
  }

  void meterFailed() {
    meterStarting_ = false;
    meterRetryAt_ = Clock::now() + kMeterRetryPause;
  }

  static void onMeterState(pa_stream* s, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    pa_stream_state_t state = pa_stream_get_state(s);
    if (s == self->meter_ && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
      // Its sink went away; the next call starts one on the default sink.
      self->dropMeter();
      self->meterFailed();
    }
  }

  static void onMeterRead(pa_stream* s, size_t, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    const void* bytes = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(s) > 0) {
      if (pa_stream_peek(s, &bytes, &n) < 0 || n == 0) return;
      if (bytes) {
        const auto* samples = static_cast<const float*>(bytes);
        float peak = 0;
        for (size_t i = 0; i < n / sizeof(float); ++i) peak = std::max(peak, std::fabs(samples[i]));
        self->level_.store(peak);
        self->levelAt_.store(sinceEpochMs(Clock::now()));
      }
      pa_stream_drop(s);
    }
  }

  // Microphone use: the sources (to know the monitors), then the record
  // streams. The server answers in order, so each stream list follows the
  // source list asked with it.
  void refreshMic() {
    pa_operation_unref(pa_context_get_source_info_list(context_, onSource, this));
    pa_operation_unref(pa_context_get_source_output_info_list(context_, onSourceOutput, this));
  }

  static void onSource(pa_context*, const pa_source_info* source, int eol, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    if (eol) {
      self->monitors_ = std::move(self->nextMonitors_);
      self->nextMonitors_.clear();
      self->micSourcesDone_ = true;
      return;
    }
    if (source && source->monitor_of_sink != PA_INVALID_INDEX) self->nextMonitors_.insert(source->index);
  }

  static void onSourceOutput(pa_context*, const pa_source_output_info* out, int eol, void* data) {
    auto* self = static_cast<PulseSound*>(data);
    if (eol) {
      if (eol > 0 && self->micSourcesDone_) self->micInUse_ = self->nextMicInUse_;
      self->nextMicInUse_ = false;
      return;
    }
    if (out && !out->corked && !self->monitors_.contains(out->source)) self->nextMicInUse_ = true;
  }

  pa_threaded_mainloop* loop_ = nullptr;
  // Everything below is used under the loop lock (or on the loop's thread).
  pa_context* context_ = nullptr;
  Clock::time_point failedAt_{};
  bool wantMeter_ = false;
  bool meterStarting_ = false;
  Clock::time_point meterRetryAt_{};
  pa_stream* meter_ = nullptr;
  std::string meterSink_;
  bool wantMic_ = false;
  bool micInUse_ = false;
  bool nextMicInUse_ = false;
  bool micSourcesDone_ = false;
  std::set<uint32_t> monitors_, nextMonitors_;
  // Read without the lock.
  std::atomic<float> level_{0};
  std::atomic<long long> levelAt_{0};
};

}  // namespace

std::unique_ptr<SoundProbe> newDesktopSoundProbe() { return std::make_unique<PulseSound>(); }

}  // namespace pomu::senses
