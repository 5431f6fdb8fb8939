#pragma once

// The registry of the current user, kept as profile files under the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config). A key path such as
// "SOFTWARE\ZELM\VOQ\Blur" names the file ZELM/VOQ.ini (a leading "SOFTWARE"
// is dropped, the last part is the group) and the group "Blur" inside it.
// Values are the group's "name=value" lines; an integer value is its decimal
// text.
//
// A key path part that is empty, "." or "..", or holds a "/" names no key, so
// no path can reach outside the configuration folder. The file's folder is
// made on the first write; the file is written whole through a temporary file
// renamed over it, so a failed write leaves the old file. A file that cannot
// be read, or that is not a profile file, holds no keys; nothing here raises.

#include "platform/Export.h"

#include <memory>
#include <string>

class TIniFile;

class TESK_PLATFORM_API TRegistry {
 public:
  TRegistry();
  // Writes what is still pending (see CloseKey).
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  bool KeyExists(const std::string& key);
  // Makes `key` the current key. OpenKeyReadOnly and OpenKey without
  // `canCreate` fail when the key does not exist; with `canCreate` the key
  // comes into being with its first value. False for a path that names no key.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  // Writes the values written since the key was opened; false when the file
  // could not be written (it is then as it was).
  bool CloseKey();

  // Values of the current key; false, "" or 0 without one.
  bool ValueExists(const std::string& name) const;
  std::string ReadString(const std::string& name) const;
  // False, `value` untouched, when the value is missing or not a decimal integer.
  bool ReadInteger(const std::string& name, int& value) const;
  // False when no key is open or it was opened read-only. The value reaches
  // the disk with CloseKey, with the next key of another file, or at the end.
  bool WriteString(const std::string& name, const std::string& value);
  bool WriteInteger(const std::string& name, int value);

 private:
  bool Open(const std::string& key, bool canCreate, bool readOnly);

  std::unique_ptr<TIniFile> File;
  std::string Group;
  bool ReadOnly = true;
  bool Pending = false;
};

// The folder the stores live in: $XDG_CONFIG_HOME when it is an absolute path,
// else $HOME/.config; empty when neither is known.
TESK_PLATFORM_API std::string RegistryFolder();
