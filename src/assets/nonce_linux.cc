#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "assets/nonce.h"

namespace pomu::assets {

std::string randomNonce() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), bytes.size()) != 1) throw std::runtime_error("no random source for the page nonce");
  std::array<unsigned char, 32> text{};
  int n = EVP_EncodeBlock(text.data(), bytes.data(), bytes.size());
  return std::string(reinterpret_cast<char*>(text.data()), n);
}

}  // namespace pomu::assets
