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

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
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

// A positive whole number from the environment, else `fallback`.
int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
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

  // The workbench's Save As (run in a child process of this one, which is
  // killed with SIGKILL at a random moment) over an existing file: the file
  // is always the old one or the complete new one, and the next save leaves
  // no temporary file. TESK_FAULT_RUNS (default 12) and TESK_FAULT_SIDE
  // (default 2048) set the count and the image's side.
  void aKilledSaveLeavesTheOldFileOrTheNewOne() {
    const int runs = FromEnvironment("TESK_FAULT_RUNS", 12);
    const int side = FromEnvironment("TESK_FAULT_SIDE", 2048);
    const QString folder = F.TempPath("targets");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/target.bmp";
    const QString old = F.WriteImage("old.bmp", *MakeImage(pf24bit, side / 4, side / 4));
    F.Main->NewImageWindow(*MakeImage(pf8bit, side, side), "picture", false, "");
    F.SaveAnswer = F.TempPath("complete.bmp");
    F.Main->FileSaveAsItem->trigger();
    const QByteArray complete = Bytes(F.SaveAnswer);
    const QByteArray before = Bytes(old);
    F.SaveAnswer = target;

    // The whole save in a child, timed, so the kills fall over all of it.
    // Nothing is painted meanwhile: a child process has none of the painting
    // threads of its parent.
    F.Main->setUpdatesEnabled(false);
    const auto saveInChild = [this] {
      const pid_t child = ::fork();
      if (child == 0) {
        F.Main->FileSaveAsItem->trigger();
        ::_exit(F.Errors.isEmpty() ? 0 : 1);
      }
      return child;
    };
    const auto reset = [&] {
      QFile::remove(target);
      QVERIFY(QFile::copy(old, target));
    };
    reset();
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    QCOMPARE(::waitpid(saveInChild(), &status, 0) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0, true);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    QVERIFY(Bytes(target) == complete);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int64_t> moment(0, whole.count() * 11 / 10);
    int keptOld = 0;
    for (int run = 0; run < runs; ++run) {
      reset();
      const pid_t child = saveInChild();
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      const QByteArray now = Bytes(target);
      QVERIFY2(now == before || now == complete, qPrintable(QString("run %1: %2 bytes").arg(run).arg(now.size())));
      keptOld += now == before;
    }
    qInfo("figures: %d workbench saves of a %dx%d image killed: %d left the old file, %d the new one", runs, side,
          side, keptOld, runs - keptOld);
    F.Main->setUpdatesEnabled(true);
    F.Main->FileSaveAsItem->trigger();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"target.bmp"});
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
