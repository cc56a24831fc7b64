// Where the text caret is, read through the accessibility bus (AT-SPI2)
// where one runs. Without it there is never a caret, and `caret` is left out
// of the answer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace pomu::senses {

class CaretWatcher {
 public:
  CaretWatcher();
  ~CaretWatcher();
  CaretWatcher(const CaretWatcher&) = delete;
  CaretWatcher& operator=(const CaretWatcher&) = delete;

  // The bottom-left corner of the caret in physical desktop pixels, when the
  // focused text of process `process` shows one. Thread-safe; answers from
  // what the watcher last heard, without a round trip.
  std::optional<std::array<int, 2>> caretOf(std::int64_t process);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pomu::senses
