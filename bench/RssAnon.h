#pragma once

// Anonymous resident memory (heap, stacks) of this process in MiB. Pixels in
// the file-backed store count as file pages, so a load that keeps them there
// leaves this flat.

#include <cstdlib>
#include <fstream>
#include <string>

inline double RssAnonMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024.0;
  return -1;
}
