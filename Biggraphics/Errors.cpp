#include "Errors.h"

#include <cctype>
#include <system_error>

std::string WithReason(const std::string& text, int error, const std::string& path) {
  std::string reason = std::generic_category().message(error);
  // "No space left on device" reads on after a colon in lower case; a word
  // written in capitals ("I/O error") keeps them.
  if (reason.size() > 1 && std::islower(static_cast<unsigned char>(reason[1])))
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return text + ": " + reason + " (" + path + ")";
}
