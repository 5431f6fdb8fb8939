// Runs the speckle plug-in, built with AddressSanitizer, through the host's
// invocation again and again: Ok with and without the preview open, and
// Cancel, on 8-, 16- and 24-bit images. A widget, slot object or text left
// behind in the unloaded library fails here.

#include "FakeWorkspace.h"
#include "Invocation.h"

#include "ui/FormStorage.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

// Debian's Qt is not instrumented, so its allocations look like leaks.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

std::unique_ptr<TBigBitmap> Pattern(TPixelFormat format) {
  auto image = std::make_unique<TBigBitmap>();
  image->Allocate(format, 150, 140, format == pf24bit ? nullptr : CreateGrayPalette());
  for (int y = 0; y < 140; ++y)
    for (int i = 0; i < image->RowBytes(); ++i) image->GetScanline(y)[i] = static_cast<uint8_t>(y * 7 + i * 3);
  return image;
}

TEST(SpecklePlugInAsanTest, RepeatedRunsLeaveNothingBehind) {
  TScratchFolder settings;
  SetHostIniFileName((settings.Path / "tesk.ini").string());
  TFakeWorkspace workspace;
  TCommunication host(workspace);
  TPlugInList list = ScanPlugIns(TESK_ASAN_MODULES, nullptr);
  ASSERT_EQ(list.size(), 1u);

  const TPixelFormat formats[] = {pf8bit, pf16bit, pf24bit};
  constexpr int kRuns = 12;
  int filtered = 0;
  for (int run = 0; run < kRuns; ++run) {
    workspace.OpenWindow(*Pattern(formats[run % 3]));
    const size_t windows = workspace.Windows.size();
    const bool confirm = run % 4 != 3;
    const bool preview = run % 2 == 0;
    QTimer::singleShot(0, [confirm, preview] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      if (preview) dialog->findChild<QCheckBox*>("cbPreview")->click();
      dialog->findChild<QPushButton*>(confirm ? "Button1" : "Button2")->click();
    });
    GrayProceed(host, workspace, list, 0);
    ASSERT_FALSE(MappedFrom(TESK_ASAN_MODULES)) << "run " << run;
    ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "run " << run;
    QCoreApplication::processEvents();
    ASSERT_EQ(workspace.Windows.size(), windows + (confirm ? 1 : 0)) << "run " << run;
    if (confirm) {
      ++filtered;
      EXPECT_EQ(workspace.Windows.back()->Caption, "Gamma-MAP Filter");
      EXPECT_EQ(workspace.Windows.back()->Comment.rfind("Gamma-MAP Filter", 0), 0u);
    }
  }
  EXPECT_EQ(filtered, 9);
  EXPECT_TRUE(workspace.Errors.empty());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
