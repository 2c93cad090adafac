// The store as one registry key of the current user, opened and closed around
// every single value.
#include <windows.h>

#include "settings/settings_backend.h"

namespace {

// Owns one open registry key.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (handle_ != nullptr) RegCloseKey(handle_);
  }

  HKEY Get() const { return handle_; }
  HKEY* Receive() { return &handle_; }

 private:
  HKEY handle_ = nullptr;
};

HKEY RootKey(SettingsRoot) {
  return HKEY_CURRENT_USER;
}

LONG OpenForAccess(const SettingsTarget& target, REGSAM access, OpenKey& key) {
  return RegOpenKeyExA(RootKey(target.root), target.path, 0, access, key.Receive());
}

}  // namespace

int CreateKey(SettingsRoot root, const char* path) {
  OpenKey key;
  if (OpenForAccess({root, path}, KEY_WRITE, key) == ERROR_SUCCESS) return ERROR_SUCCESS;
  OpenKey created;
  DWORD disposition;
  return RegCreateKeyExA(RootKey(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, created.Receive(), &disposition);
}

// The registry grants access per key, not per value: a value of a key that
// opened is read, or is not a text that fits.
ValueQuery QueryTextValue(const SettingsTarget& target, const char* name, std::span<char> scratch) {
  OpenKey key;
  if (OpenForAccess(target, KEY_READ, key) != ERROR_SUCCESS) return ValueQuery::kNotText;
  DWORD type = REG_NONE;
  DWORD size = static_cast<DWORD>(scratch.size());
  const LONG result = RegQueryValueExA(key.Get(), name, nullptr, &type,
                                       reinterpret_cast<BYTE*>(scratch.data()), &size);
  return result == ERROR_SUCCESS && type == REG_SZ ? ValueQuery::kRead : ValueQuery::kNotText;
}

int SetTextValue(const SettingsTarget& target, const char* name, std::span<const char> bytes) {
  OpenKey key;
  if (const LONG opened = OpenForAccess(target, KEY_WRITE, key); opened != ERROR_SUCCESS) {
    return opened;
  }
  return RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
}
