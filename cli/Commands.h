#pragma once

// What the command groups of teskcli share: how each one joins the application
// and how failures reach the user.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

enum TExitStatus : int {
  ExitSuccess = 0,
  ExitFailure = 1,  // a file could not be read, written or processed
  ExitUsage = 2,    // the command line itself is wrong
};

// Each group adds its subcommands to `app`. A subcommand's callback runs the
// command once parsing has succeeded and leaves its exit status in `status`.
void AddInfoCommand(CLI::App& app, int& status);
void AddConvertCommand(CLI::App& app, int& status);
void AddRestoreCommand(CLI::App& app, int& status);
void AddSpeckleCommand(CLI::App& app, int& status);
void AddMedianCommand(CLI::App& app, int& status);
void AddSixteenBitCommands(CLI::App& app, int& status);
void AddPluginsCommand(CLI::App& app, int& status);
void AddImagingCommands(CLI::App& app, int& status);

struct TRawOptions;
// Adds --raw-width, --raw-height, --raw-bits, --raw-header and --raw-big-endian
// to a command, and tells whether any of them was given.
void AddRawOptions(CLI::App& command, TRawOptions& raw);
bool RawOptionsGiven(const CLI::App& command);

inline const char* const SRawNeedsOptions = "RAW files need --raw-width, --raw-height and --raw-bits";

// Runs `work`; if it raises, prints "teskcli: FILE: TEXT" on standard error
// with the exception's own text (for a RAW file loaded without its options,
// SRawNeedsOptions, which names the options to give) and returns false.
bool ReportFailure(const std::string& fileName, const std::function<void()>& work);
