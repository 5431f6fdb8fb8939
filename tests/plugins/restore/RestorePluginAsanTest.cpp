// Runs the restoration plug-in, built with AddressSanitizer, through the
// host's invocation again and again: Restore and Cancel on 8-, 16- and 24-bit
// images. A widget, slot object or text left behind in the unloaded library
// fails here.

#include "FakeWorkspace.h"
#include "Invocation.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

// Debian's Qt is not instrumented, so its allocations look like leaks.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  // ASan reads these options at start-up; only leak detection is off, so other memory errors still
  // fail the run.
  return "detect_leaks=0";
}

namespace {

std::unique_ptr<TBigBitmap> Pattern(TPixelFormat format) {
  auto image = std::make_unique<TBigBitmap>();
  // The grey formats get a grey palette, and the 24-bit pattern gets none.
  image->Allocate(format, 40, 30, format == pf24bit ? nullptr : CreateGrayPalette());
  for (int y = 0; y < 30; ++y)
    for (int i = 0; i < image->RowBytes(); ++i) image->GetScanline(y)[i] = static_cast<uint8_t>(y * 7 + i * 3);
  return image;
}

TEST(RestorePluginAsanTest, RepeatedRunsLeaveNothingBehind) {
  TScratchFolder config;
  // Points the configuration directory at the scratch folder, so settings saved by the plug-in
  // stay out of the user's own.
  setenv("XDG_CONFIG_HOME", config.Path.c_str(), 1);
  TFakeWorkspace workspace;
  TCommunication host(workspace);
  TPlugInList list = ScanPlugIns(TESK_ASAN_MODULES, nullptr);
  ASSERT_EQ(list.size(), 1u);

  const TPixelFormat formats[] = {pf8bit, pf16bit, pf24bit};
  constexpr int kRuns = 12;
  int restored = 0;
  for (int run = 0; run < kRuns; ++run) {
    workspace.OpenWindow(*Pattern(formats[run % 3]));
    const size_t windows = workspace.Windows.size();
    // Runs 3, 7 and 11 cancel, so 9 of the 12 runs restore.
    const bool restore = run % 4 != 3;
    // The zero-delay timer fires inside the dialog's own event loop once GrayProceed has shown it,
    // and clicks the named button.
    QTimer::singleShot(0, [restore] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QPushButton*>(restore ? "BitBRestore" : "BitBCancel")->click();
    });
    GrayProceed(host, workspace, list, 0);
    // After each run the plug-in library must be unmapped and no top-level widget may remain.
    ASSERT_FALSE(MappedFrom(TESK_ASAN_MODULES)) << "run " << run;
    ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "run " << run;
    QCoreApplication::processEvents();
    ASSERT_EQ(workspace.Windows.size(), windows + (restore ? 1 : 0)) << "run " << run;
    if (restore) {
      ++restored;
      EXPECT_EQ(workspace.Windows.back()->Caption, "Restored Image");
      // rfind at position 0 tests for a prefix: colour comments start with "R(" and grey ones with
      // "Blur: ".
      EXPECT_EQ(workspace.Windows.back()->Comment.rfind(formats[run % 3] == pf24bit ? "R(" : "Blur: ", 0), 0u);
    }
  }
  EXPECT_EQ(restored, 9);
  EXPECT_TRUE(workspace.Errors.empty());
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults to the offscreen platform so the test needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
