#pragma once

// Getsetregistry: the four registry routines of the restoration's saved
// parameters, over the platform's registry store, and the settings source of
// the dialog built on them.

#include "Ir_stuff.h"

#include "platform/Registry.h"

#include <string>

// The text of value `name` of key path + section; "" when the key, the value
// or the access is missing.
std::string ReadRegString(const std::string& path, const std::string& section, const std::string& name);
// True after reading, and when the key does not exist (`value` untouched);
// false with `value` 0 when the value is missing or not an integer.
bool ReadRegInteger(const std::string& path, const std::string& section, const std::string& name, int& value);
// True when written; the key is made when missing.
bool WriteRegString(const std::string& path, const std::string& section, const std::string& name,
                    const std::string& text);
bool WriteRegInteger(const std::string& path, const std::string& section, const std::string& name, int value);

// The saved parameters in the registry store. Reads go through the routines
// above; writes are gathered in one store object and reach the disk in one
// safe write, by Flush or at the end, so a run costs one file write rather
// than one per value.
class TRegistrySettings : public TSettingsReader, public TSettingsWriter {
 public:
  std::string ReadRegString(const std::string& path, const std::string& section,
                            const std::string& name) const override;
  bool ReadRegInteger(const std::string& path, const std::string& section, const std::string& name,
                      int& value) const override;
  bool WriteRegString(const std::string& path, const std::string& section, const std::string& name,
                      const std::string& text) override;
  bool WriteRegInteger(const std::string& path, const std::string& section, const std::string& name,
                       int value) override;
  // False when the store could not be written.
  bool Flush();

 private:
  TRegistry Registry;
};
