#pragma once

// What the imaging commands of teskcli share: loading their inputs, checking
// pairs of images the way the host's dialogs do, and writing each result as
// the new window the host would open, with its caption and comment printed
// as one JSON object per line.

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"
#include "imaging/Stat.h"

#include <string>
#include <vector>

// A result as the host would show it: the file it goes to, the new window's
// caption and the comment the window would carry.
struct TNewWindow {
  std::string File;
  std::string Caption;
  std::string Comment;
};

// The file name without its folder: the caption the host gives a window
// opened from the file.
std::string WindowTitle(const std::string& fileName);

// Refuses, with a message naming the file, any output whose extension cannot
// be written; run before anything is read.
bool CheckOutputs(const std::vector<std::string>& outputs);

// Loads `fileName` into `file`, reporting a failure under the file's name.
bool LoadInput(const std::string& fileName, TImageFile& file);

// Saves `image` to `window.File` with the window's comment, then prints
// {"file", "caption", "comment"} on one line. False (reported) when saving
// fails.
bool SaveNewWindow(TBigBitmap& image, const TNewWindow& window);

void AddChannelCommands(CLI::App& app, int& status);
