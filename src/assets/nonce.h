#pragma once

#include <string>

namespace pomu::assets {

// 128 random bits in base64, for the pet page's style nonce.
std::string randomNonce();

}  // namespace pomu::assets
