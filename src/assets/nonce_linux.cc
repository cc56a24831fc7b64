#include <glib.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "assets/nonce.h"

namespace pomu::assets {

std::string randomNonce() {
  // The kernel's random source, straight through libc: the nonce needs no
  // more, and it keeps the cryptography library unloaded until it is needed.
  std::array<unsigned char, 16> bytes{};
  if (getentropy(bytes.data(), bytes.size()) != 0) throw std::runtime_error("no random source for the page nonce");
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace pomu::assets
