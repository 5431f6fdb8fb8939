// Faults a desktop meets besides bad files, met by the workbench: a full disk,
// files that other programs change under an open window, and many large saves
// whose replaced files are closed in the background.

#include "Application.h"
#include "Childwin.h"
#include "GuiTestSupport.h"
#include "Main.h"

#include "Biggraphics/ImageFiles.h"
#include "plugins/PluginContract.h"
#include "platform/SafeFileTesting.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// No child of this process is running or waits to be reaped.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Processes of this program other than this one: children that outlived
// their parent and now belong to another.
int StrayProcesses() {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) continue;
    if (fs::read_symlink(entry.path() / "exe", ignored) == self) ++count;
  }
  return count;
}

}  // namespace

class FaultsTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

 private slots:
  void init() { F.NewMain(); }
  void cleanup() { F.Reset(); }

  // With the temporary folder and the target on a 16 MiB disk: an image
  // that does not fit, a plug-in's result that does not fit and a save that
  // does not fit are each a message; the windows keep their pictures, the
  // old file stays, and nothing is left on the disk.
  void aFullDiskIsAMessage() {
    const QString small = F.TempPath("small");
    TSmallDisk disk;
    const std::string why = disk.Mount(small.toStdString(), "16m");
    if (!why.empty()) QSKIP(why.c_str());
    const QString big = F.WriteImage("big.bmp", *MakeImage(pf24bit, 3000, 3000));  // 27 MB
    auto picture = MakeImage(pf24bit, 3000, 3000);
    TMDIChild* window = F.Main->NewImageWindow(*picture, "picture", false, "");
    const QString noSpace = "no space left on device (" + small + ")";

    F.Main->DirectoryEdit1->setText(small);
    F.Main->OpenFile(big);
    QCOMPARE(F.Errors, QStringList{"Failed to map file: " + noSpace});
    QCOMPARE(F.Main->ImageWindows().size(), size_t{1});

    F.Errors.clear();
    const auto colourResult = static_cast<uintptr_t>(cmNewColorImage) << 16;
    QCOMPARE(F.Main->Communication().Dispatch(colourResult, intptr_t{3000} << 16 | 3000), intptr_t{0});
    QCOMPARE(F.Errors, QStringList{"Failed to map file: " + noSpace});

    F.Errors.clear();
    const QString target = small + "/target.bmp";
    const QByteArray old(6 << 20, 'o');
    QFile out(target);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(old);
    out.close();
    F.SaveAnswer = target;
    F.Main->FileSaveAsItem->trigger();
    QCOMPARE(F.Errors, QStringList{"Stream write error: no space left on device (" + target + ")"});
    QVERIFY(!window->Saved);
    QCOMPARE(window->BaseCaption, QString("picture"));
    QVERIFY(Bytes(target) == old);
    QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"target.bmp"});
    QVERIFY(PixelBytes(window->Image()) == PixelBytes(*picture));
  }

  // A command that fails where nothing catches it (here the channel split,
  // whose new images do not fit the temporary folder) is a message box; the
  // program goes on and the window keeps its picture.
  void aCommandThatFailsIsAMessage() {
    const QString small = F.TempPath("small");
    TSmallDisk disk;
    const std::string why = disk.Mount(small.toStdString(), "16m");
    if (!why.empty()) QSKIP(why.c_str());
    auto picture = MakeImage(pf24bit, 2400, 2400);  // its three channels take 17 MB
    TMDIChild* window = F.Main->NewImageWindow(*picture, "picture", false, "");
    F.Main->ActivateSubWindow(window->SubWindow);
    QCOMPARE(F.Main->ActiveChild(), window);
    QStringList shown;
    const auto show = TApplication::ShowException;
    TApplication::ShowException = [&](const QString& text) { shown << text; };
    // Set the way the workbench sets it whenever it is shown.
    F.Main->DirectoryEdit1->setText(small);
    TempDir = small.toStdString();
    QMetaObject::invokeMethod(F.Main.get(), [this] { F.Main->SplitChannelsClick(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    F.Main->DirectoryEdit1->setText(F.TempFolder());
    TempDir = F.TempFolder().toStdString();
    TApplication::ShowException = show;
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    QCOMPARE(shown, QStringList{"Failed to map file: no space left on device (" + small + ")"});
    QVERIFY(PixelBytes(window->Image()) == PixelBytes(*picture));
  }

  // Another program replaces, truncates or deletes the file of an open
  // window: opening it again shows the new file or a message, the window
  // keeps the picture it has, and saving it puts that picture back.
  void aFileChangedUnderTheWindow_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("opens");
    QTest::newRow("replaced") << "replaced" << true;
    QTest::newRow("truncated") << "truncated" << false;
    QTest::newRow("deleted") << "deleted" << false;
  }

  void aFileChangedUnderTheWindow() {
    QFETCH(QString, change);
    QFETCH(bool, opens);
    auto picture = MakeImage(pf8bit, 64, 48);
    const QString path = F.WriteImage("photo.bmp", *picture);
    F.Main->OpenFile(path);
    TMDIChild* window = F.Main->ActiveChild();
    QVERIFY(window != nullptr);

    if (change == "replaced") {
      F.WriteImage("photo.bmp", *MakeImage(pf24bit, 10, 10));
    } else if (change == "truncated") {
      QVERIFY(QFile::resize(path, 100));
    } else {
      QVERIFY(QFile::remove(path));
    }
    F.Main->OpenFile(path);
    QCOMPARE(F.Errors.size(), opens ? 0 : 1);
    QCOMPARE(F.Main->ImageWindows().size(), size_t{opens ? 2u : 1u});
    QVERIFY(PixelBytes(window->Image()) == PixelBytes(*picture));

    F.Errors.clear();
    F.Main->ActivateSubWindow(window->SubWindow);
    F.SaveAnswer = path;
    F.Main->FileSaveAsItem->trigger();
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    QVERIFY(window->Saved);
    F.Main->OpenFile(path);
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    QVERIFY(PixelBytes(F.Main->ActiveChild()->Image()) == PixelBytes(*picture));
  }

  // Each save over a 64 MiB file hands the old file's last close to a child
  // process; after 50 of them no child, zombie or stray process is left.
  void manyLargeSavesLeaveNoProcess() {
    SkipSafeFileSync(true);
    F.Main->NewImageWindow(*MakeImage(pf8bit, 8192, 8192), "large", false, "");
    F.SaveAnswer = F.TempPath("large.bmp");
    for (int save = 0; save < 50; ++save) {
      F.Main->FileSaveAsItem->trigger();
      QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
      QVERIFY2(NoChildLeft(), qPrintable(QString("after save %1").arg(save)));
    }
    SkipSafeFileSync(false);
    // The children that close the old files end by themselves, in a moment.
    for (int wait = 0; wait < 300 && StrayProcesses() > 0; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCOMPARE(StrayProcesses(), 0);
  }
};

// The workbench's own application object, whose error display is under test.
int main(int argc, char** argv) {
  TApplication application(argc, argv);
  FaultsTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "FaultsTest.moc"
