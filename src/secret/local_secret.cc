/*
 * Handles the page's requests to seal or open a small secret. The command turns JSON into bytes,
 * runLocalSecret applies the limits and picks the key, and the envelope code does the cipher work.
 * Results go back as an array of byte values, failures as fixed texts.
 */
#include "secret/local_secret.h"

#include <openssl/rand.h>

#include "secret/envelope.h"

namespace pomu::secret {
namespace {

bool bindingFits(std::string_view binding) {
  return binding.size() >= 8 && binding.size() <= 128 && binding.starts_with(kBindingPrefix);
}

SecretOutcome refuse(std::string_view text) { return {std::nullopt, text}; }

// A missing or null `keep` means the computer's key; any other unknown value gives an empty
// result, which fails the command even when opening, where `keep` is not used otherwise.
std::optional<Keep> keepFrom(const nlohmann::json& args) {
  auto it = args.find("keep");
  if (it == args.end() || it->is_null()) return Keep::kComputer;
  if (!it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (text == "computer") return Keep::kComputer;
  if (text == "run") return Keep::kRun;
  return std::nullopt;
}

}  // namespace

// Makes the key on first use, under the lock so that two threads cannot make different ones. If
// the random source fails, nothing is stored and the next call tries again.
std::optional<SecureBytes> MasterKeySource::runKey() {
  std::lock_guard lock(runMutex_);
  if (!run_) {
    SecureBytes fresh(kMasterKeySize);
    if (RAND_bytes(fresh.data(), static_cast<int>(kMasterKeySize)) != 1) return std::nullopt;
    run_ = std::move(fresh);
  }
  return SecureBytes(run_->view());
}

// When opening, `keep` is replaced by what byte 0 says: 2 picks the run key, anything else the
// master key. A first byte of 3 therefore goes on as version 1 and is refused by openEnvelope.
SecretOutcome runLocalSecret(MasterKeySource& keys, SecureBytes data, std::string_view binding, bool protect,
                             Keep keep) {
  const std::size_t limit = protect ? kMaxSealInput : kMaxUnsealInput;
  if (data.empty() || data.size() > limit || !bindingFits(binding)) return refuse(kInvalidLocalSecret);

  // Sealed bytes say which key they were sealed under.
  if (!protect) keep = data.view()[0] == kRunEnvelopeVersion ? Keep::kRun : Keep::kComputer;
  const std::uint8_t version = keep == Keep::kRun ? kRunEnvelopeVersion : kEnvelopeVersion;
  auto key = keep == Keep::kRun ? keys.runKey() : keys.masterKey();
  if (!key || key->size() != kMasterKeySize) return refuse(kCouldNotProtect);
  auto out = protect ? sealEnvelope(key->view(), data.view(), binding, version)
                     : openEnvelope(key->view(), data.view(), binding, version);
  data.wipe();
  // The limits swap sides, so whatever is sealed here also fits the input limit for opening.
  const std::size_t outLimit = protect ? kMaxUnsealInput : kMaxSealInput;
  if (!out || out->empty() || out->size() > outLimit) return refuse(kCouldNotProtect);
  return {std::move(out), {}};
}

bridge::CallResult localSecretCommand(MasterKeySource& keys, const nlohmann::json& args) {
  const auto& list = args.at("data");
  auto keep = keepFrom(args);
  if (!keep) return bridge::CallResult::fail(std::string(kInvalidLocalSecret));
  SecureBytes data(list.size());
  // get does not check the range, so 256 would turn into 0; the command table's argument check has
  // to refuse such values beforehand.
  for (std::size_t i = 0; i < list.size(); ++i) data.data()[i] = list[i].get<std::uint8_t>();
  auto outcome = runLocalSecret(keys, std::move(data), args.at("binding").get_ref<const std::string&>(),
                                args.at("protect").get<bool>(), *keep);
  if (!outcome.bytes) return bridge::CallResult::fail(std::string(outcome.error));
  nlohmann::json value = nlohmann::json::array();
  auto& out = value.get_ref<nlohmann::json::array_t&>();
  out.reserve(outcome.bytes->size());
  for (std::uint8_t b : outcome.bytes->view()) out.emplace_back(b);
  return bridge::CallResult::ok(std::move(value));
}

bridge::CallResult localSecretStatusCommand(MasterKeySource& keys) {
  nlohmann::ordered_json value{{"secretService", keys.keptApart()}};
  return bridge::CallResult::ok(std::move(value));
}

}  // namespace pomu::secret
