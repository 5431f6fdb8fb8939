/*
 * Each free routine opens its own TRegistry for one call: reads open the key path + section
 * read-only, and writes open it with creation allowed, write the value, then close the key.
 * TRegistrySettings sends its reads to those routines. Its writes share the member Registry
 * instead, which keeps the key open between writes, and only Flush calls CloseKey. Callers must
 * therefore call Flush after a series of writes and check its result.
 */
#include "Getsetregistry.h"

std::string ReadRegString(const std::string& path, const std::string& section, const std::string& name) {
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(path + section)) return "";
  return registry.ReadString(name);
}

bool ReadRegInteger(const std::string& path, const std::string& section, const std::string& name, int& value) {
  TRegistry registry;
  // A missing key is not a failure, and `value` keeps whatever the caller put there, so a caller's
  // default survives.
  if (!registry.OpenKeyReadOnly(path + section)) return true;
  if (!registry.ReadInteger(name, value)) {
    value = 0;
    return false;
  }
  return true;
}

bool WriteRegString(const std::string& path, const std::string& section, const std::string& name,
                    const std::string& text) {
  TRegistry registry;
  // The && chain stops at the first failure, so a key that cannot be opened is neither written nor
  // closed.
  return registry.OpenKey(path + section, true) && registry.WriteString(name, text) && registry.CloseKey();
}

bool WriteRegInteger(const std::string& path, const std::string& section, const std::string& name, int value) {
  TRegistry registry;
  return registry.OpenKey(path + section, true) && registry.WriteInteger(name, value) && registry.CloseKey();
}

std::string TRegistrySettings::ReadRegString(const std::string& path, const std::string& section,
                                             const std::string& name) const {
  return ::ReadRegString(path, section, name);
}

bool TRegistrySettings::ReadRegInteger(const std::string& path, const std::string& section, const std::string& name,
                                       int& value) const {
  return ::ReadRegInteger(path, section, name, value);
}

bool TRegistrySettings::WriteRegString(const std::string& path, const std::string& section, const std::string& name,
                                       const std::string& text) {
  // No CloseKey here: the key stays open on the shared member until Flush or the next OpenKey.
  return Registry.OpenKey(path + section, true) && Registry.WriteString(name, text);
}

bool TRegistrySettings::WriteRegInteger(const std::string& path, const std::string& section,
                                        const std::string& name, int value) {
  return Registry.OpenKey(path + section, true) && Registry.WriteInteger(name, value);
}

bool TRegistrySettings::Flush() { return Registry.CloseKey(); }
