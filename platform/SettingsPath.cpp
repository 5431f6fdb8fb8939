/*
 * Picks the settings file's path: beside the program when its folder is not an installed one and
 * can be written, else in the user's configuration folder, made when missing. When the user's
 * folder cannot be had or written, the program folder's file is answered anyway.
 */
#include "SettingsPath.h"

#include "IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const char* const SettingsName = "tesk.ini";

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool FolderWritable(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (::access(folder.c_str(), W_OK) != 0) return false;
  // root passes the access check whatever the mode; the mode still says
  // whether the folder is meant to be written.
  if (::geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return true;
}

std::string UserSettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return WithSlash(config) + "tesk";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithSlash(home) + ".config/tesk";
  return {};
}

bool InstalledProgramFolder(const std::string& programFolder) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(programFolder).lexically_normal();
  // "/usr/lib/tesk/" normalizes to a path with an empty filename; its parent_path is
  // "/usr/lib/tesk".
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing "/"
  if (folder.filename() != "tesk" || folder.parent_path().filename() != "lib") return false;
  std::error_code error;
  // symlink_status does not follow the link, so a dangling bin/tesk link still marks the folder as
  // installed.
  return fs::exists(fs::symlink_status(folder.parent_path().parent_path() / "bin" / "tesk", error));
}

std::string SettingsFileName(const std::string& programFolder) {
  const std::string beside = FindFileNoCase(WithSlash(programFolder), SettingsName);
  if (!InstalledProgramFolder(programFolder) && FolderWritable(programFolder)) return beside;
  const std::string user = UserSettingsFolder();
  std::error_code error;
  // create_directories returns false without an error when the folder already exists; only a set
  // error falls back.
  if (user.empty() || (!std::filesystem::create_directories(user, error) && error)) return beside;
  if (!FolderWritable(user)) return beside;
  return FindFileNoCase(WithSlash(user), SettingsName);
}
