/*
 * Checks sealing and opening through runLocalSecret and the JSON commands, then the key file that
 * can hold the master key. The LocalSecret tests take their keys from FixedKey and NoKey, so they
 * need neither a keyring nor a disk. The KeyFileTest tests work on real files in a temporary
 * folder named after the process and the test.
 */
#include "secret/local_secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "secret/envelope.h"
#include "secret/key_file.h"
#include "secret/testing/fixed_key.h"

namespace pomu::secret {
namespace {

SecureBytes bytes(std::size_t n, std::uint8_t fill = 7) { return SecureBytes(std::vector<std::uint8_t>(n, fill)); }

SecretOutcome seal(MasterKeySource& k, std::size_t n, std::string_view binding = "Tandrel:abc") {
  return runLocalSecret(k, bytes(n), binding, true);
}

TEST(LocalSecret, SealThenOpenReturnsTheBytesOnlyWithTheSameBindingAndKey) {
  FixedKey key(1), other(2);
  auto sealed = seal(key, 40);
  ASSERT_TRUE(sealed.bytes);
  EXPECT_EQ(sealed.bytes->size(), 40 + kEnvelopeOverhead);
  // SecureBytes can be moved but not copied, and the call consumes its argument, so each attempt
  // gets a new buffer made from the view.
  auto opened = runLocalSecret(key, SecureBytes(sealed.bytes->view()), "Tandrel:abc", false);
  ASSERT_TRUE(opened.bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(opened.bytes->view().begin(), opened.bytes->view().end()),
            std::vector<std::uint8_t>(40, 7));
  // A wrong binding and a wrong key give the same text, so the answer does not tell a page which
  // of the two was at fault.
  EXPECT_EQ(runLocalSecret(key, SecureBytes(sealed.bytes->view()), "Tandrel:abd", false).error, kCouldNotProtect);
  EXPECT_EQ(runLocalSecret(other, SecureBytes(sealed.bytes->view()), "Tandrel:abc", false).error, kCouldNotProtect);
  // Two seals of the same bytes differ: each has a fresh nonce.
  auto again = seal(key, 40);
  EXPECT_NE(std::vector<std::uint8_t>(again.bytes->view().begin(), again.bytes->view().end()),
            std::vector<std::uint8_t>(sealed.bytes->view().begin(), sealed.bytes->view().end()));
}

TEST(LocalSecret, EveryFlippedBitFails) {
  FixedKey key(1);
  auto sealed = seal(key, 5);
  std::vector<std::uint8_t> env(sealed.bytes->view().begin(), sealed.bytes->view().end());
  // Here i counts bits: i / 8 picks the byte and i % 8 the bit in it, so i = 13 flips bit 5 of
  // byte 1. The walk covers the whole envelope, the leading version byte included.
  for (std::size_t i = 0; i < env.size() * 8; ++i) {
    auto changed = env;
    changed[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_EQ(runLocalSecret(key, SecureBytes(changed), "Tandrel:abc", false).error, kCouldNotProtect) << i;
  }
}

// The prefix is 8 characters long, so 120 more make the longest accepted binding, 128, and 121
// more are refused. The bare prefix passes, and its case matters. Data may be 1 to 1024 bytes when
// sealing, while opening allows up to 4096 because the input then carries the envelope too.
TEST(LocalSecret, SizeAndBindingLimits) {
  FixedKey key(1);
  struct Case {
    std::size_t size;
    std::string binding;
    bool protect;
    // Covers the binding as well as the size: false means the call must answer
    // kInvalidLocalSecret.
    bool sizeOk;
  } cases[] = {
      {1, "Tandrel:", true, true},
      {1, "Tandrel", true, false},
      {1, "Tandrel:" + std::string(120, 'x'), true, true},
      {1, "Tandrel:" + std::string(121, 'x'), true, false},
      {1, "tandrel:abc", true, false},
      {0, "Tandrel:abc", true, false},
      {1024, "Tandrel:abc", true, true},
      {1025, "Tandrel:abc", true, false},
      {4097, "Tandrel:abc", false, false},
  };
  for (const auto& c : cases) {
    auto out = runLocalSecret(key, bytes(c.size), c.binding, c.protect);
    if (c.sizeOk) {
      EXPECT_TRUE(out.bytes) << c.size << " " << c.binding;
    } else {
      EXPECT_EQ(out.error, kInvalidLocalSecret) << c.size << " " << c.binding;
    }
  }
  // 4096 bytes pass the size check and fail only on the envelope.
  EXPECT_EQ(runLocalSecret(key, bytes(4096), "Tandrel:abc", false).error, kCouldNotProtect);
  // The input is valid here, so a missing master key is reported as kCouldNotProtect and not as a
  // bad argument.
  NoKey none;
  EXPECT_EQ(seal(none, 3).error, kCouldNotProtect);
}

TEST(LocalSecret, CommandTakesAndGivesByteLists) {
  FixedKey key(3);
  auto sealed = localSecretCommand(key, {{"data", {104, 105}}, {"binding", "Tandrel:p"}, {"protect", true}});
  ASSERT_FALSE(sealed.error);
  // The sealed value is itself a list of byte numbers and goes back in as `data` without
  // conversion.
  auto opened = localSecretCommand(key, {{"data", sealed.value}, {"binding", "Tandrel:p"}, {"protect", false}});
  ASSERT_FALSE(opened.error);
  EXPECT_EQ(opened.value, nlohmann::json({104, 105}));
}

TEST(LocalSecret, SealedForTheRunOpensOnlyInThatRun) {
  FixedKey key(4);
  using nlohmann::json;
  auto sealed =
      localSecretCommand(key, {{"data", {1, 2, 3}}, {"binding", "Tandrel:r"}, {"protect", true}, {"keep", "run"}});
  ASSERT_FALSE(sealed.error);
  // The first byte of the envelope is its version, and that is what tells opening which of the two
  // keys to take.
  EXPECT_EQ(sealed.value[0], kRunEnvelopeVersion);
  // Opened by the sealed bytes' own key, whatever the call's `keep` says.
  for (const json& keep : {json(nullptr), json("computer"), json("run")}) {
    auto opened =
        localSecretCommand(key, {{"data", sealed.value}, {"binding", "Tandrel:r"}, {"protect", false}, {"keep", keep}});
    EXPECT_EQ(opened.value, json({1, 2, 3})) << keep;
  }
  // The next run (another source with the same master key) has a key of its own.
  FixedKey nextRun(4);
  // Both sources were filled with 4, so their master keys match; runKey() belongs to the object,
  // which is why this one fails.
  EXPECT_EQ(localSecretCommand(nextRun, {{"data", sealed.value}, {"binding", "Tandrel:r"}, {"protect", false}}).error,
            std::string(kCouldNotProtect));
  // Without a master key the run's key still seals; what the master key sealed stays under it.
  NoKey none;
  // Sealing for the run must not depend on masterKey(), which gives nothing here.
  EXPECT_TRUE(runLocalSecret(none, bytes(3), "Tandrel:r", true, Keep::kRun).bytes);
  auto kept =
      localSecretCommand(key, {{"data", {9}}, {"binding", "Tandrel:r"}, {"protect", true}, {"keep", "computer"}});
  EXPECT_EQ(kept.value[0], kEnvelopeVersion);
  EXPECT_EQ(localSecretCommand(nextRun, {{"data", kept.value}, {"binding", "Tandrel:r"}, {"protect", false}}).value,
            json({9}));
  // A changed version byte is refused like any other changed byte.
  auto swapped = sealed.value;
  // The envelope now names the master key although the run's key sealed it.
  swapped[0] = kEnvelopeVersion;
  EXPECT_TRUE(localSecretCommand(key, {{"data", swapped}, {"binding", "Tandrel:r"}, {"protect", false}}).error);
  // `keep` must match exactly. A wrong case, an empty string or another type is an error and does
  // not fall back to "computer", which would keep the secret openable for longer than the page may
  // have meant.
  for (const json& keep : {json("Run"), json(""), json(true), json(1)}) {
    EXPECT_EQ(
        localSecretCommand(key, {{"data", {1}}, {"binding", "Tandrel:r"}, {"protect", true}, {"keep", keep}}).error,
        std::string(kInvalidLocalSecret))
        << keep;
  }
  EXPECT_EQ(localSecretStatusCommand(key).value, json({{"secretService", true}}));
  EXPECT_EQ(localSecretStatusCommand(none).value, json({{"secretService", false}}));
}

class KeyFileTest : public ::testing::Test {
 protected:
  // The folder is removed but not created, so each test decides what exists at the start. Removing
  // it first clears what an earlier process with the same id may have left.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pomu-key-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(KeyFileTest, MadeOnceAsAnOwnerOnlyFileAndReadBack) {
  ::umask(0);
  auto path = (dir_ / "sub" / "secret.key").string();
  // Neither `sub` nor its parent exists yet, so the call has to make both. With the umask at 0
  // nothing is masked away, so the 0600 checked below must come from the function itself.
  auto made = readOrCreateKeyFile(path);
  ::umask(022);
  ASSERT_TRUE(made);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // A second call must read the file back; a newly made key would differ from the first.
  auto again = readOrCreateKeyFile(path);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::equal(made->view().begin(), made->view().end(), again->view().begin()));
  // Nothing but the key is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "sub"), {}), 1);
}

TEST_F(KeyFileTest, RefusesAFileOthersCanReadOrOfTheWrongSize) {
  std::filesystem::create_directories(dir_);
  auto path = (dir_ / "secret.key").string();
  // The file has the right 32 bytes, so the mode alone decides the next two results. The unnamed
  // stream closes at the end of this statement, which puts the bytes on disk before the read.
  std::ofstream(path) << std::string(32, 'k');
  ::chmod(path.c_str(), 0644);
  EXPECT_FALSE(readOrCreateKeyFile(path));
  ::chmod(path.c_str(), 0600);
  EXPECT_TRUE(readOrCreateKeyFile(path));
  // The mode is still 0600, so the 33rd byte alone causes the refusal.
  std::ofstream(path, std::ios::app) << "x";
  EXPECT_FALSE(readOrCreateKeyFile(path));
}

}  // namespace
}  // namespace pomu::secret
