// Runs inside a private session bus with an unlocked gnome-keyring (see
// tools/with-keyring.sh), so the keyring here is a real Secret Service.
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "secret/local_secret.h"
#include "secret/master_key.h"

namespace pomu::secret {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty profile folder and remembers the bus address, so that a test can hide
// the keyring and TearDown can bring it back for the next one.
class MasterKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the assignment, because building a std::string from a null pointer is
    // undefined. A failed assertion leaves SetUp at once.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through tools/with-keyring.sh";
    bus_ = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    profile_ = fs::temp_directory_path() / ("pomu-profile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(profile_);
    fs::create_directories(profile_);
  }
  void TearDown() override {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
    fs::remove_all(profile_);
  }
  // The keyring keeps running; without the variable, UserMasterKey takes it to be absent.
  void withoutKeyring() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

  std::string bus_;
  fs::path profile_;
};

bool sameKey(const SecureBytes& a, const SecureBytes& b) {
  return a.size() == b.size() && std::equal(a.view().begin(), a.view().end(), b.view().begin());
}

TEST_F(MasterKeyTest, KeptInTheKeyringAndFoundAgainByTheNextStart) {
  UserMasterKey first(profile_.string());
  auto key = first.masterKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);
  EXPECT_FALSE(fs::exists(profile_ / "secret.key"));
  EXPECT_TRUE(fs::exists(profile_ / "secret.in-keyring"));
  EXPECT_TRUE(first.keptApart());

  // A new object starts with an empty cache, and no key file exists, so its key has to come from
  // the keyring.
  UserMasterKey second(profile_.string());
  auto again = second.masterKey();
  ASSERT_TRUE(again);
  EXPECT_TRUE(sameKey(*key, *again));

  // Sealing with one object and opening with the other shows that the two keys work alike, not
  // just that their bytes compare equal.
  auto sealed = runLocalSecret(first, SecureBytes(std::vector<std::uint8_t>{1, 2, 3}), "Tandrel:k", true);
  ASSERT_TRUE(sealed.bytes);
  EXPECT_TRUE(runLocalSecret(second, SecureBytes(sealed.bytes->view()), "Tandrel:k", false).bytes);
}

TEST_F(MasterKeyTest, FallsBackToAnOwnerOnlyKeyFileWithoutAKeyring) {
  withoutKeyring();
  UserMasterKey keys(profile_.string());
  auto key = keys.masterKey();
  ASSERT_TRUE(key);
  struct stat st {};
  ASSERT_EQ(::stat((profile_ / "secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(keys.keptApart());
  // Once a key file exists it stays the key, keyring or not.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
  // The bus is back, but load() reads the key file before it looks at the keyring, so keptApart()
  // stays false as well.
  UserMasterKey later(profile_.string());
  auto again = later.masterKey();
  ASSERT_TRUE(again);
  EXPECT_TRUE(sameKey(*key, *again));
  EXPECT_FALSE(later.keptApart());
}

TEST_F(MasterKeyTest, RefusesRatherThanMakingASecondKeyWhenTheKeyringIsAway) {
  // The temporary object is gone after this line; what remains is the key in the keyring and the
  // marker in the profile.
  ASSERT_TRUE(UserMasterKey(profile_.string()).masterKey());
  withoutKeyring();
  EXPECT_FALSE(UserMasterKey(profile_.string()).masterKey());
  EXPECT_FALSE(fs::exists(profile_ / "secret.key"));
}

TEST_F(MasterKeyTest, ALockedKeyringRefusesAtOnceWithoutAsking) {
  // Stores a key while the collection is still unlocked, so the later lookup finds an item that is
  // locked and not one that is missing.
  ASSERT_TRUE(UserMasterKey(profile_.string()).masterKey());
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_TRUE(service);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_TRUE(collection);
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  // Frees the list nodes only; the reference to the collection is dropped at the end of the test.
  g_list_free(objects);
  g_clear_error(&error);

  // Waiting for someone to answer an unlock prompt would run past the five seconds allowed below.
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(UserMasterKey(profile_.string()).masterKey());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // The collection stays locked: unlocking would need the prompter. This test runs last.
  g_object_unref(collection);
  g_object_unref(service);
}

}  // namespace
}  // namespace pomu::secret
