#pragma once

// What every Tesk plug-in library and the host agree on: the names and C
// signatures of a plug-in's exports, the `Support` bits, and the commands of
// the "Communication" message with the layout of their arguments and answers.
// A plug-in includes this header, defines its exports with TESK_PLUGIN_EXPORT
// and is built with add_tesk_plugin (cmake/TeskPlugin.cmake), which keeps every
// other symbol of the library hidden.
//
// Calling order by the host:
//  1. At start-up, with the library loaded only for this: Location, Spectral,
//     SpectralNumber (spectral plug-ins only), Support. These must have no side
//     effects and must not depend on Init.
//  2. On each run, with the library loaded anew: Init, then one of Proceed,
//     Proceed3, Proceed4, then Comment, Name and, if exported, Name1. The
//     library is unloaded afterwards, so nothing kept in its memory survives.
//  3. While the entry point runs, the plug-in may send "Communication"
//     requests to the main window it was given by Init.
//
// No export may let an exception escape: each catches everything and answers
// with false, 0 or an empty text. Texts are zero-terminated 8-bit strings owned
// by the plug-in; the host copies them at once.

#include "platform/Messages.h"
#include "platform/Section.h"

#include <cstdint>

#define TESK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Export names, exact and case-sensitive.
inline constexpr const char* TeskExportLocation = "Location";
inline constexpr const char* TeskExportSpectral = "Spectral";
inline constexpr const char* TeskExportSpectralNumber = "SpectralNumber";
inline constexpr const char* TeskExportSupport = "Support";
inline constexpr const char* TeskExportInit = "Init";
inline constexpr const char* TeskExportProceed = "Proceed";
inline constexpr const char* TeskExportProceed3 = "Proceed3";
inline constexpr const char* TeskExportProceed4 = "Proceed4";
inline constexpr const char* TeskExportName = "Name";
inline constexpr const char* TeskExportComment = "Comment";
inline constexpr const char* TeskExportName1 = "Name1";

extern "C" {

// Location: the menu path as comma text, one "caption=number" item per menu
// level, each item in double quotes, e.g.
//   "Filtering=2","Speckle Noise Reduction=100","Gamma-MAP Filter...=6"
// Name, Comment, Name1: caption of the result window (or first list entry),
// comment of every result image, caption of the second list entry.
typedef const char* (*TPlugInTextProc)(void);
// Spectral: non-zero low byte makes the plug-in spectral.
// SpectralNumber: the spectral kind 1 .. 7, in the low byte.
// Support: bit n of the low 16 bits set = enabled for pixel-format code n.
typedef uint32_t (*TPlugInValueProc)(void);
// Init(AppHandle, MainWindow, TempDir, TempName): the host's application and
// main window handles, its folder for temporary pixel files and its current
// temporary-name counter. The result is ignored by the host.
typedef int32_t (*TPlugInInitProc)(HWND appHandle, HWND mainWindow, const char* tempDir, uint32_t tempName);
// Proceed(A, B), Proceed3(A, B, C), Proceed4(H1, H2, H3, H4): image handles or
// 0. A non-zero low byte of the result asks the host to take the result images.
typedef uint32_t (*TPlugInProceedProc)(HBITMAP a, HBITMAP b);
typedef uint32_t (*TPlugInProceed3Proc)(HBITMAP a, HBITMAP b, HBITMAP c);
typedef uint32_t (*TPlugInProceed4Proc)(HBITMAP h1, HBITMAP h2, HBITMAP h3, HBITMAP h4);

}  // extern "C"

// Support bits: the pixel-format codes of the image core (0 also stands for
// "no image window active").
constexpr uint16_t SupportBit(unsigned pixelFormatCode) {
  return pixelFormatCode < 16 ? static_cast<uint16_t>(1u << pixelFormatCode) : 0;
}
inline constexpr uint16_t SupportNoImage = SupportBit(0);
inline constexpr uint16_t Support1Bit = SupportBit(1);
inline constexpr uint16_t Support8Bit = SupportBit(3);
inline constexpr uint16_t Support16Bit = SupportBit(5);
inline constexpr uint16_t Support24Bit = SupportBit(6);
inline constexpr uint16_t SupportGSI = SupportBit(7);

// The registered message through which a running plug-in talks to the host.
inline constexpr const char* CommunicationMessageName = "Communication";

// Command codes, carried in the high half of WParam.
enum TCommunicationCommand : uint16_t {
  cmNewImage = 0,           // new image; pixel format in the argument's low byte
  cmNewColorImage = 1,      // new 24-bit image
  cmNewGSIImage = 2,        // new 32-bit GSI image; data format in the low byte
  cmNewSecondGSIImage = 3,  // as 2, into the second result slot
  cmNewMonoImage = 4,       // new 1-bit image
  cmSelectionTopLeft = 5,   // answer: Left in the low half, Top in the high half
  cmSelectionBottomRight = 6,  // answer: Right low, Bottom high
  cmDisplayWindow = 7,      // how the active 16-bit image is shown: 0 by its bit
                            // mask, else DisplayWindowAnswer of its value window
  cmVisibleTopLeft = 8,     // the part of the active image its window shows:
  cmVisibleBottomRight = 9, // Left/Right low, Top/Bottom high, as the selection;
                            // Right and Bottom one past the last pixel shown
  cmSelectedEntry1 = 10,    // first selected list entry: argument 0 asks for the
                            // address of its caption, non-zero for its DataFormat
  cmSelectedEntry2 = 11,
  cmSelectedEntry3 = 12,
  cmSelectedEntry4 = 13,
};

// WParam = command × 65536 + argument; LParam = width × 65536 + height.
constexpr uintptr_t CommunicationWParam(uint16_t command, uint16_t argument = 0) {
  return (uintptr_t{command} << 16) | argument;
}
constexpr intptr_t CommunicationSize(uint16_t width, uint16_t height) {
  return static_cast<intptr_t>((uint32_t{width} << 16) | height);
}
// The answer to cmDisplayWindow for a value window: centre in bits 0 … 15,
// width in bits 16 … 31, bit 32 set, bit 33 for the fire colours.
constexpr intptr_t DisplayWindowAnswer(uint16_t centre, uint16_t width, bool fire) {
  return static_cast<intptr_t>((uint64_t{1} << 32) | (uint64_t{fire} << 33) | (uint64_t{width} << 16) | centre);
}
constexpr bool IsValueWindow(intptr_t answer) { return ((static_cast<uint64_t>(answer) >> 32) & 1) != 0; }
constexpr int WindowCentreOf(intptr_t answer) { return static_cast<int>(static_cast<uint64_t>(answer) & 0xFFFF); }
constexpr int WindowWidthOf(intptr_t answer) { return static_cast<int>((static_cast<uint64_t>(answer) >> 16) & 0xFFFF); }
// Scale16To8's kind of the window's colours: 2 fire, 1 gray.
constexpr int WindowKindOf(intptr_t answer) { return ((static_cast<uint64_t>(answer) >> 33) & 1) != 0 ? 2 : 1; }

constexpr uint16_t CommandOf(uintptr_t wParam) { return static_cast<uint16_t>(wParam >> 16); }
constexpr uint16_t ArgumentOf(uintptr_t wParam) { return static_cast<uint16_t>(wParam & 0xFFFF); }
constexpr uint16_t WidthOf(intptr_t lParam) { return static_cast<uint16_t>((static_cast<uint32_t>(lParam) >> 16)); }
constexpr uint16_t HeightOf(intptr_t lParam) { return static_cast<uint16_t>(static_cast<uint32_t>(lParam) & 0xFFFF); }

// Answers. A create command answers the new image's handle in 16 bits (0: no
// image was made, write nothing). A selection corner answers x in the low and
// y in the high half. Command 10 .. 13 with argument 0 answers a pointer to
// the entry's caption; the answer is as wide as a pointer so the address fits.
constexpr HBITMAP AnswerHandle(intptr_t answer) { return static_cast<HBITMAP>(answer & 0xFFFF); }
// A corner answer: x in the low 16 bits, y in the high 16 bits, each cut to 16 bits.
constexpr intptr_t CornerAnswer(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
constexpr uint16_t CornerX(intptr_t answer) { return static_cast<uint16_t>(answer & 0xFFFF); }
constexpr uint16_t CornerY(intptr_t answer) { return static_cast<uint16_t>((answer >> 16) & 0xFFFF); }
