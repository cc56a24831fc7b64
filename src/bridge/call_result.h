#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace pomu::bridge {

// What a command answers: a JSON value, or a text for the owner. Object
// members go to the page in the order the handler wrote them.
struct CallResult {
  nlohmann::ordered_json value;
  std::optional<std::string> error;

  static CallResult ok(nlohmann::ordered_json v = nullptr) { return {std::move(v), std::nullopt}; }
  static CallResult fail(std::string text) { return {nullptr, std::move(text)}; }
};

}  // namespace pomu::bridge
