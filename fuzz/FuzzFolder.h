#pragma once

// The folder every fuzz target keeps its files in: the pixel stores of the
// images it loads and the INI and parameter files it writes. Those are made
// and dropped once per input, so on a disk the file system's work (create,
// reserve, unlink, sync, rename) costs more than the code under test; in a
// memory-backed folder it costs little, and the code paths stay the same.

#include <string>
#include <vector>

// Makes a private folder (mode 0700, "tesk-fuzz-" and a unique suffix) in the
// first of `bases` that is a folder where one can be made, and returns its
// name; empty when none can take it.
std::string MakeFuzzFolder(const std::vector<std::string>& bases);

// This process's folder, made at the first call in /dev/shm, else in the
// system temporary folder, and removed at a normal exit. The first call also
// points $TMPDIR there (where the image core makes its pixel stores when no
// folder is set) and skips the sync of safely written files.
const std::string& FuzzFolder();
