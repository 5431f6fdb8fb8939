// Loads and unloads a plug-in that uses Qt widgets again and again under the
// test's QApplication; built with AddressSanitizer, so a dangling pointer into
// the unloaded library (a leftover widget, slot object or timer) fails here.

#include "FakeWorkspace.h"
#include "Invocation.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

// Debian's Qt is not instrumented, so its allocations look like leaks.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_leaks=0";
}

TEST(QtPlugInTest, RepeatedRunsLeaveNothingBehind) {
  TFakeWorkspace workspace;
  TCommunication host(workspace);
  TPlugInList list = ScanPlugIns(TESK_QT_TEST_MODULES, nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(MappedFrom(TESK_QT_TEST_MODULES));

  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    GrayProceed(host, workspace, list, 0);
    ASSERT_FALSE(MappedFrom(TESK_QT_TEST_MODULES)) << "run " << run;
    ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "run " << run;
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(workspace.Errors.empty());
  ASSERT_EQ(workspace.Windows.size(), static_cast<size_t>(kRuns));
  const TFakeWindow& last = *workspace.Windows.back();
  EXPECT_EQ(last.Caption, "Qt Result");
  EXPECT_EQ(last.Comment, "made in a Qt dialog");
  EXPECT_EQ(last.Image->GetScanline(7)[15], 0x5A);
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
