#include "senses/caret.h"

namespace pomu::senses {

struct CaretWatcher::State {};

CaretWatcher::CaretWatcher() = default;
CaretWatcher::~CaretWatcher() = default;

std::optional<std::array<int, 2>> CaretWatcher::caretOf(std::int64_t) { return std::nullopt; }

}  // namespace pomu::senses
