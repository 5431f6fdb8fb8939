// teskcli plugins [--modules DIR]: the plug-ins that the desktop program's
// discovery accepts, in its menu order, one JSON object per line.

#include "Commands.h"

#include "DllSup.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

namespace {

// `modules/` beside the teskcli program, as the desktop program looks beside
// itself.
std::string DefaultModules() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "modules";
  return (self.parent_path() / "modules").string();
}

int RunPlugins(const std::string& modules, bool given) {
  std::error_code error;
  // A folder named on the command line must be there; the default one may be
  // missing, which simply means no plug-ins are installed.
  if (given && !std::filesystem::is_directory(modules, error)) {
    std::cerr << "teskcli: " << modules << ": No such folder" << std::endl;
    return ExitFailure;
  }
  const TPlugInList list = ScanPlugIns(modules, nullptr);
  for (const TPlugInEntry& entry : list) {
    const TPlugIn& plugIn = *entry.PlugIn;
    nlohmann::ordered_json line;
    line["file"] = std::filesystem::path(entry.Path).filename().string();
    nlohmann::ordered_json path = nlohmann::ordered_json::array();
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    for (size_t k = 0; k < plugIn.Location.size(); ++k) {
      path.push_back(plugIn.Caption(k));
      numbers.push_back(LocationNumber(plugIn.Location[k]).value_or(0));
    }
    line["path"] = path;
    line["numbers"] = numbers;
    line["spectral"] = plugIn.Spectral != 0;
    line["spectral_number"] = plugIn.SpectralNumber;
    line["support"] = plugIn.Support;
    // Captions are the plug-in's own bytes; a stray one becomes U+FFFD instead
    // of ending the listing.
    std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << std::endl;
  }
  return ExitSuccess;
}

}  // namespace

void AddPluginsCommand(CLI::App& app, int& status) {
  auto modules = std::make_shared<std::string>();
  CLI::App* plugins =
      app.add_subcommand("plugins", "List the plug-ins that discovery accepts, in menu order, one JSON object per line");
  CLI::Option* option =
      plugins->add_option("--modules", *modules, "Folder of plug-in libraries (default: modules/ beside teskcli)");
  plugins->callback([modules, option, &status] {
    const bool given = option->count() > 0;
    status = RunPlugins(given ? *modules : DefaultModules(), given);
  });
}
