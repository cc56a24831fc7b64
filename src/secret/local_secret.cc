#include "secret/local_secret.h"

#include "secret/envelope.h"

namespace pomu::secret {
namespace {

bool bindingFits(std::string_view binding) {
  return binding.size() >= 8 && binding.size() <= 128 && binding.starts_with(kBindingPrefix);
}

SecretOutcome refuse(std::string_view text) { return {std::nullopt, text}; }

}  // namespace

SecretOutcome runLocalSecret(MasterKeySource& keys, SecureBytes data, std::string_view binding, bool protect) {
  const std::size_t limit = protect ? kMaxSealInput : kMaxUnsealInput;
  if (data.empty() || data.size() > limit || !bindingFits(binding)) return refuse(kInvalidLocalSecret);

  auto key = keys.masterKey();
  if (!key || key->size() != kMasterKeySize) return refuse(kCouldNotProtect);
  auto out =
      protect ? sealEnvelope(key->view(), data.view(), binding) : openEnvelope(key->view(), data.view(), binding);
  data.wipe();
  const std::size_t outLimit = protect ? kMaxUnsealInput : kMaxSealInput;
  if (!out || out->empty() || out->size() > outLimit) return refuse(kCouldNotProtect);
  return {std::move(out), {}};
}

bridge::CallResult localSecretCommand(MasterKeySource& keys, const nlohmann::json& args) {
  const auto& list = args.at("data");
  SecureBytes data(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) data.data()[i] = list[i].get<std::uint8_t>();
  auto outcome = runLocalSecret(keys, std::move(data), args.at("binding").get_ref<const std::string&>(),
                                args.at("protect").get<bool>());
  if (!outcome.bytes) return bridge::CallResult::fail(std::string(outcome.error));
  nlohmann::json value = nlohmann::json::array();
  auto& out = value.get_ref<nlohmann::json::array_t&>();
  out.reserve(outcome.bytes->size());
  for (std::uint8_t b : outcome.bytes->view()) out.emplace_back(b);
  return bridge::CallResult::ok(std::move(value));
}

}  // namespace pomu::secret
