/*
 * Runs a command's work and turns any exception it raises into one line on standard error.
 * Standard output is flushed first, so text already printed appears before the error line.
 */
#include "Commands.h"

#include "Biggraphics/ImageFiles.h"

#include <exception>
#include <iostream>
#include <new>

bool ReportFailure(const std::string& fileName, const std::function<void()>& work) {
  std::string text;
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    text = "Out of memory";
  } catch (const ERawNeedsOptions&) {
    text = SRawNeedsOptions;
  } catch (const std::exception& error) {
    text = error.what();
  }
  std::cout.flush();
  std::cerr << "teskcli: " << fileName << ": " << text << std::endl;
  return false;
}
