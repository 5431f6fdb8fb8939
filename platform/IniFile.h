#pragma once

// Profile (INI) files: sections of "key=value" lines. Sections and keys are
// compared without regard to case; a value is the raw text after the first
// "=" to the end of the line, blanks around it trimmed (no quoting, no
// escaping, commas are plain text).
// Lines starting with ";" are comments; other lines without "=" are ignored;
// lines end in LF or CR LF. The file is read when the object is made and
// written back, whole and through a temporary file renamed over it, by
// UpdateFile (and by the destructor when something changed). Writing keeps
// every other line as it was and in its place (a new key goes after the last
// key of its section, a new section at the end) and ends every line with LF.
// Only the first 16 MiB of a file are read; a file that could not be read
// whole (larger, not a plain file, not readable) is never written back, so
// nothing of it is lost.
// Lookups go through an index of the sections and keys that the first lookup
// after a change makes, so an object serves one thread at a time.

#include "platform/Export.h"

#include <string>
#include <vector>

class TESK_PLATFORM_API TIniFile {
 public:
  // Reads `fileName` when it exists; a missing or unreadable file is empty.
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // A value that is not a whole decimal number (optionally "0x" hex) gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // "0" is false, any other number true; anything else gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  // The keys of a section in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  std::vector<std::string> ReadSections() const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Writes the file now when something changed; false when it could not be
  // written (or was not read whole), and the file on disk is then unchanged.
  bool UpdateFile();
  // Why the last UpdateFile failed, in words ("it is not a plain file",
  // "the new file could not be made: Permission denied"); empty after success.
  const std::string& UpdateError() const;

 private:
  struct TData;
  TData* Data;
};

// The file named `name` in `folder`, found without regard to case; `folder` +
// `name` when no such file exists yet.
TESK_PLATFORM_API std::string FindFileNoCase(const std::string& folder, const std::string& name);
