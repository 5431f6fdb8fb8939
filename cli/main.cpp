// teskcli: the computations of Tesk from the shell.

#include "Commands.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <string>

namespace {

// The words of the command that ran: "speckle", "channels split".
std::string CommandName(const CLI::App& app) {
  std::string name;
  for (const CLI::App* command = &app; !command->get_subcommands().empty();) {
    command = command->get_subcommands().front();
    name += (name.empty() ? "" : " ") + command->get_name();
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tesk image processing and restoration from the command line", "teskcli"};
  // "teskcli 1.2.3.4", as tesk and other GNU-style programs answer.
  app.set_version_flag("--version", std::string("teskcli ") + TESK_VERSION);
  // At most one command; a missing one is reported after parsing, so that an
  // unknown word is named in the message rather than hidden behind "a command
  // is required".
  app.require_subcommand(0, 1);

  int status = ExitSuccess;
  AddInfoCommand(app, status);
  AddConvertCommand(app, status);
  AddRestoreCommand(app, status);
  AddSpeckleCommand(app, status);
  AddMedianCommand(app, status);
  AddSixteenBitCommands(app, status);
  AddPluginsCommand(app, status);
  AddImagingCommands(app, status);

  try {
    app.parse(argc, argv);
    if (app.get_subcommands().empty()) throw CLI::RequiredError("A command");
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive as parse "errors" with exit code 0; every
    // other code of CLI11's own numbering becomes the one usage status.
    int code = app.exit(error);
    return code == 0 ? ExitSuccess : ExitUsage;
  } catch (const std::exception&) {
    // Each command reports the files it reads and writes by their names; a
    // step between them that fails (a work image that does not fit the
    // temporary folder) is reported under the command's name.
    ReportFailure(CommandName(app), [] { throw; });
    return ExitFailure;
  }
  return status;
}
