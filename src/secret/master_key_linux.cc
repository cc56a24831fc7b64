/*
 * Finds or makes the user's master key and hands out copies of it. Both public methods hold mutex_
 * and fill cached_ through load(), so either may be called first; a failed load is not remembered
 * and is tried again on the next call. load() prefers an existing key file, then asks the Secret
 * Service over the session bus, and otherwise makes a key file unless the marker says the key went
 * into a keyring. The bus calls block, so a first call can take a while.
 */
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "secret/envelope.h"
#include "secret/key_file.h"
#include "secret/master_key.h"

namespace pomu::secret {
namespace {

constexpr char kKeyFileName[] = "secret.key";
// Left beside the storage once the key went into the keyring, so a start
// whose keyring is not running refuses instead of making a second key that
// would leave every earlier secret unreadable.
constexpr char kKeyringMarkerName[] = "secret.in-keyring";

// Searching and storing both use this schema, and libsecret matches its name as well as the
// attributes. Changing the name or an attribute would leave keys already stored unfindable. The
// entry with the null name ends the attribute list.
const SecretSchema* keySchema() {
  static const SecretSchema schema = {"dev.nibbo.pet.MasterKey",
                                      SECRET_SCHEMA_NONE,
                                      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// unique_ptr skips its deleter for a null pointer, so the result of a failed GLib call can be
// wrapped before it is checked.
template <typename T>
struct GFree {
  void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using GRef = std::unique_ptr<T, GFree<T>>;

struct HashTableFree {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct ValueFree {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};

// One key per profile folder, so two profiles of one user never share a key.
std::unique_ptr<GHashTable, HashTableFree> keyAttributes(const std::string& profileDir) {
  // The table has no free functions and only borrows its strings, so profileDir must stay alive
  // and unchanged for as long as the table is used.
  GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attrs, const_cast<char*>("purpose"), const_cast<char*>("local-secret"));
  g_hash_table_insert(attrs, const_cast<char*>("profile"), const_cast<char*>(profileDir.c_str()));
  return std::unique_ptr<GHashTable, HashTableFree>(attrs);
}

// Asks the bus whether a Secret Service is running without starting one:
// activation could keep the caller waiting for half a minute.
bool keyringRunning() {
  // Checked first because GLib, given no address, looks for a session bus by other means and may
  // try to launch one.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // The bus daemon answers NameHasOwner itself, so the question does not start the service. The
  // call takes over the floating argument variant, which is why it is not released here, and waits
  // at most 1000 ms.
  GVariant* reply =
      g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  // GVariant's "b" writes a gboolean, which is as wide as an int; a C++ bool would be too small
  // for it.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Only kMissing lets load() go on to make a key. Behind kLocked or kFailed there may be a key
// already, and a second one could not open what the first has sealed.
enum class Lookup { kFound, kMissing, kLocked, kFailed };

// Searches without unlocking: a locked keyring would otherwise ask the user.
Lookup lookUp(SecretService* service, const std::string& profileDir, SecureBytes& key) {
  GError* error = nullptr;
  auto attrs = keyAttributes(profileDir);
  // Without SECRET_SEARCH_ALL the search gives at most one item, so looking at the head of the
  // list is enough.
  std::unique_ptr<GList, ListFree> items(
      secret_service_search_sync(service, keySchema(), attrs.get(), SECRET_SEARCH_LOAD_SECRETS, nullptr, &error));
  if (error) {
    g_clear_error(&error);
    return Lookup::kFailed;
  }
  // GLib's empty list is a null pointer, so null without an error means that nothing matched.
  if (!items) return Lookup::kMissing;
  auto* item = static_cast<SecretItem*>(items->data);
  if (secret_item_get_locked(item)) return Lookup::kLocked;
  std::unique_ptr<SecretValue, ValueFree> value(secret_item_get_secret(item));
  if (!value) return Lookup::kFailed;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  if (length != kMasterKeySize) return Lookup::kFailed;
  key = SecureBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length));
  return Lookup::kFound;
}

// Stores a fresh key in the default collection, only when it is unlocked.
std::optional<SecureBytes> storeFresh(SecretService* service, const std::string& profileDir) {
  GError* error = nullptr;
  GRef<SecretCollection> collection(
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  // A missing default collection or a locked one may come without an error; g_clear_error accepts
  // that.
  if (!collection || secret_collection_get_locked(collection.get())) {
    g_clear_error(&error);
    return std::nullopt;
  }
  SecureBytes fresh(kMasterKeySize);
  // Anything but 1 means the buffer does not hold random bytes and must not become a key.
  if (RAND_bytes(fresh.data(), static_cast<int>(kMasterKeySize)) != 1) return std::nullopt;
  // The SecretValue takes its own copy of the bytes, so `fresh` can still be returned after the
  // store.
  std::unique_ptr<SecretValue, ValueFree> value(secret_value_new(
      reinterpret_cast<const gchar*>(fresh.data()), static_cast<gssize>(fresh.size()), "application/octet-stream"));
  auto attrs = keyAttributes(profileDir);
  gboolean stored = secret_service_store_sync(service, keySchema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                              "Pomu local secret key", value.get(), nullptr, &error);
  if (!stored) {
    g_clear_error(&error);
    return std::nullopt;
  }
  return fresh;
}

// The text is for people who find the file; load() tests only whether it exists.
bool writeMarker(const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << "The key that seals Pomu's local secrets is kept in the Secret Service.\n";
  return static_cast<bool>(out);
}

}  // namespace

UserMasterKey::UserMasterKey(std::string profileDir) : profileDir_(std::move(profileDir)) {}

std::optional<SecureBytes> UserMasterKey::masterKey() {
  std::lock_guard lock(mutex_);
  if (!cached_) cached_ = load();
  if (!cached_) return std::nullopt;
  // The caller gets a copy of its own, so wiping it leaves cached_ intact.
  return SecureBytes(cached_->view());
}

// May load the key first, since inKeyring_ means nothing until a load has succeeded. Without a key
// the answer is false.
bool UserMasterKey::keptApart() {
  std::lock_guard lock(mutex_);
  if (!cached_) cached_ = load();
  return cached_ && inKeyring_;
}

// The caller must hold mutex_, as this sets inKeyring_.
std::optional<SecureBytes> UserMasterKey::load() {
  const std::string keyFile = profileDir_ + "/" + kKeyFileName;
  const std::string marker = profileDir_ + "/" + kKeyringMarkerName;
  // A key file made while no keyring ran stays the key: moving it would gain
  // little and risk losing it.
  if (auto key = readKeyFile(keyFile)) return key;
  std::error_code ec;
  const bool inKeyring = std::filesystem::exists(marker, ec);

  if (keyringRunning()) {
    GError* error = nullptr;
    GRef<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
    // A failed connection leaves `service` null and is handled below like a keyring that is not
    // running.
    g_clear_error(&error);
    if (service) {
      SecureBytes key;
      switch (lookUp(service.get(), profileDir_, key)) {
        case Lookup::kFound:
          inKeyring_ = true;
          return key;
        case Lookup::kLocked:
        case Lookup::kFailed:
          return std::nullopt;
        case Lookup::kMissing:
          break;
      }
      // Reached only after kMissing. When storing fails, control falls through to the marker check
      // and perhaps to a key file.
      if (auto fresh = storeFresh(service.get(), profileDir_)) {
        // On a first start the profile folder may not exist yet, and the marker could not be
        // written without it.
        std::filesystem::create_directories(profileDir_, ec);
        writeMarker(marker);
        inKeyring_ = true;
        return fresh;
      }
    }
  }
  if (inKeyring) return std::nullopt;
  return readOrCreateKeyFile(keyFile);
}

}  // namespace pomu::secret
