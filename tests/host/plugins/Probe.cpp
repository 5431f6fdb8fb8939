// The probe: a test plug-in that follows a script given by the test and logs
// what it receives, so the tests can drive every command of the protocol and
// every result path from the plug-in's side.
//
// TESK_PROBE_SCRIPT: steps separated by ";":
//   send CMD ARG W H   sends Communication (CMD, ARG, width W, height H) and logs
//                      "answer N"; a create answer N != 0 is attached to an
//                      image and every pixel byte of row y, column byte i is
//                      set to (y + i) & 255; command 10..13 with argument 0
//                      logs "caption TEXT"
//   return N           what Proceed returns (default 1)
//   throw              Proceed raises
//   throw-name         Name raises
//   name TEXT, comment TEXT, name1 TEXT
// TESK_PROBE_LOG: file the log lines are appended to:
//   init APP MAIN TEMPDIR TEMPNAME
//   proceed A B C D
//   image HANDLE WIDTHxHEIGHT FORMAT   (for every non-zero handle received)

#include "plugins/PluginContract.h"

#include "Biggraphics/Biggraphics.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

HWND MainWindow = 0;
std::string NameText = "Probe Result";
std::string CommentText = "probe comment";
std::string Name1Text;
bool NameThrows = false;

void Log(const std::string& line) {
  const char* file = std::getenv("TESK_PROBE_LOG");
  if (file == nullptr) return;
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

std::vector<std::string> Steps() {
  std::vector<std::string> steps;
  const char* script = std::getenv("TESK_PROBE_SCRIPT");
  std::stringstream in(script != nullptr ? script : "");
  for (std::string step; std::getline(in, step, ';');)
    if (!step.empty()) steps.push_back(step);
  return steps;
}

void LogImage(HBITMAP handle) {
  if (handle == 0) return;
  TBigBitmap image;
  image.SetHandle(handle);
  Log("image " + std::to_string(handle) + " " + std::to_string(image.GetWidth()) + "x" +
      std::to_string(image.GetHeight()) + " " + PixelFormatName(image.GetPixelFormat()));
}

void FillPattern(HBITMAP handle) {
  TBigBitmap image;
  image.SetHandle(handle);
  const int bits = image.Description().dsBmih.biBitCount;
  const int used = (image.GetWidth() * bits + 7) / 8;
  for (int y = 0; y < image.GetHeight(); ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(y + i);
  }
}

uint32_t Run(HBITMAP a, HBITMAP b, HBITMAP c, HBITMAP d) {
  Log("proceed " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
  for (HBITMAP h : {a, b, c, d}) LogImage(h);
  const uint32_t message = TeskRegisterWindowMessage(CommunicationMessageName);
  uint32_t result = 1;
  for (const std::string& step : Steps()) {
    std::istringstream in(step);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (verb == "send") {
      unsigned command = 0, argument = 0, width = 0, height = 0;
      std::istringstream(rest) >> command >> argument >> width >> height;
      const intptr_t answer =
          TeskSendMessage(MainWindow, message, CommunicationWParam(static_cast<uint16_t>(command), static_cast<uint16_t>(argument)),
                          CommunicationSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
      Log("answer " + std::to_string(answer));
      if (command <= cmNewMonoImage && answer != 0) FillPattern(AnswerHandle(answer));
      if (command >= cmSelectedEntry1 && command <= cmSelectedEntry4 && argument == 0 && answer != 0)
        Log("caption " + std::string(reinterpret_cast<const char*>(answer)));
    } else if (verb == "return") {
      result = static_cast<uint32_t>(std::stoul(rest));
    } else if (verb == "throw") {
      throw std::runtime_error("Probe failed on purpose");
    } else if (verb == "throw-name") {
      NameThrows = true;
    } else if (verb == "name") {
      NameText = rest;
    } else if (verb == "comment") {
      CommentText = rest;
    } else if (verb == "name1") {
      Name1Text = rest;
    }
  }
  return result;
}

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() { return "\"Test=50\",\"Probe...=1\""; }
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return 0xEB; }

TESK_PLUGIN_EXPORT int32_t Init(HWND appHandle, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  MainWindow = mainWindow;
  TempDir = tempDir != nullptr ? tempDir : "";
  TempName = tempName + 100;
  Log("init " + std::to_string(appHandle) + " " + std::to_string(mainWindow) + " " + TempDir + " " +
      std::to_string(tempName));
  return static_cast<int32_t>(TempName);
}

// The probe lets its own failures escape on purpose (script step "throw"), so
// the host's guard around every export call is what the tests see.
TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP a, HBITMAP b) { return Run(a, b, 0, 0); }
TESK_PLUGIN_EXPORT uint32_t Proceed3(HBITMAP a, HBITMAP b, HBITMAP c) { return Run(a, b, c, 0); }
TESK_PLUGIN_EXPORT uint32_t Proceed4(HBITMAP a, HBITMAP b, HBITMAP c, HBITMAP d) { return Run(a, b, c, d); }

TESK_PLUGIN_EXPORT const char* Name() {
  if (NameThrows) throw std::runtime_error("Name failed on purpose");
  return NameText.c_str();
}
TESK_PLUGIN_EXPORT const char* Comment() { return CommentText.c_str(); }
TESK_PLUGIN_EXPORT const char* Name1() { return Name1Text.c_str(); }
