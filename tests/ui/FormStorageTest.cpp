/*
 * Tests TFormStorage and TMRUList against an INI file in a temporary folder. Each test starts with
 * no file at that path. It builds a small form of named child widgets, binds their properties
 * through StorageFor, and then checks both the exact bytes that Save writes and the widget values
 * that Restore applies. Other tests cover window placement round trips, placements that Restore
 * must reject, and the ordering, capacity and persistence rules of the recent-file list.
 */
#include "ui/FormStorage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The main window's stored controls, as the host has them: a folder field and
// two invisible labels that only carry settings.
class TTestForm : public QWidget {
 public:
  // The object names match the names passed to AddProperty in StorageFor. The spin box starts at
  // 3, so a restore that rejects a value can be seen leaving 3 in place.
  TTestForm() {
    setObjectName("MainForm");
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName("DirectoryEdit1");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(0, 1000);
    SpinEdit1->setValue(3);
  }
  QLineEdit* DirectoryEdit1;
  QLabel* Label1;
  QLabel* Label2;
  QSpinBox* SpinEdit1;
};

// Binds every control under section "TMainForm". The saved keys come out as control name,
// underscore and the third argument (for example "SpinEdit1_Value"). The "NoSuchControl" entry has
// no widget: the expected file has no line for it, and Restore still completes.
std::unique_ptr<TFormStorage> StorageFor(TTestForm& form, const std::string& iniFile) {
  auto storage = std::make_unique<TFormStorage>(&form, iniFile, "TMainForm");
  storage->AddProperty("DirectoryEdit1", "text", "Text");
  storage->AddProperty("Label1", "text", "Caption");
  storage->AddProperty("Label2", "text", "Caption");
  storage->AddProperty("SpinEdit1", "value", "Value");
  storage->AddProperty("NoSuchControl", "text", "Text");
  return storage;
}

// Binary mode, so line endings are compared byte for byte; a missing file yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and rewrites the whole file.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

class FormStorageTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir Folder;
  std::string IniFile;

 private slots:
  // Runs before every test. Folder lives as long as the test object, so only the file is removed
  // to give each test a clean start.
  void init() {
    QVERIFY(Folder.isValid());
    IniFile = Folder.filePath("tesk.ini").toStdString();
    QFile::remove(QString::fromStdString(IniFile));
  }

  void settingsSurviveARestart() {
    // A foreign section and a comment line that Save must keep untouched; the expected text shows
    // the form's section appended after a blank line.
    WriteAll(IniFile, "; kept\n[Other]\nKey=DefocusBlur,6\n");
    // A value containing a comma, an equals sign and non-ASCII bytes, which must be written raw
    // and read back whole.
    const QString folder = QString::fromUtf8("/home/me/Bilder, gro\xC3\x9F = alt");
    {
      TTestForm form;
      form.DirectoryEdit1->setText("/var/tmp/tesk");
      form.Label1->setText(folder);
      form.Label2->setText("/srv/results");
      form.SpinEdit1->setValue(250);
      auto storage = StorageFor(form, IniFile);
      // Without placement, the expected section holds only the four property lines.
      storage->StorePlacement = false;
      storage->Save();
    }
    const std::string text = ReadAll(IniFile);
    QCOMPARE(text,
             std::string("; kept\n[Other]\nKey=DefocusBlur,6\n\n[TMainForm]\n"
                         "DirectoryEdit1_Text=/var/tmp/tesk\n"
                         "Label1_Caption=/home/me/Bilder, gro\xC3\x9F = alt\n"
                         "Label2_Caption=/srv/results\n"
                         "SpinEdit1_Value=250\n"));

    TTestForm again;
    auto storage = StorageFor(again, IniFile);
    storage->Restore();
    QCOMPARE(again.DirectoryEdit1->text(), QString("/var/tmp/tesk"));
    QCOMPARE(again.Label1->text(), folder);
    QCOMPARE(again.Label2->text(), QString("/srv/results"));
    QCOMPARE(again.SpinEdit1->value(), 250);
  }

  void restoreLeavesControlsWithoutAUsableValue() {
    TTestForm form;
    form.DirectoryEdit1->setText("unchanged");
    // With no file, Restore changes nothing and does not create the file.
    StorageFor(form, IniFile)->Restore();  // no file at all
    QCOMPARE(form.DirectoryEdit1->text(), QString("unchanged"));
    QVERIFY(!QFile::exists(QString::fromStdString(IniFile)));

    // Section and key are lower-case here, yet Label1's empty value is applied, so the section is
    // matched without regard to case.
    WriteAll(IniFile, "[tmainform]\nspinedit1_value=many\nLabel1_Caption=\n");
    form.Label1->setText("was set");
    StorageFor(form, IniFile)->Restore();
    QCOMPARE(form.SpinEdit1->value(), 3);        // text a number field cannot take
    QCOMPARE(form.Label1->text(), QString());    // an empty value is a value
    QCOMPARE(form.DirectoryEdit1->text(), QString("unchanged"));
  }

  // Runs once normal and once maximised. The stored Left, Top, Width and Height are always the
  // normal geometry, and Maximized is written as 0 or 1.
  void placementRoundTrip() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool maximized : {false, true}) {
      QRect normal;  // the inner area the window had before it was maximised
      {
        TTestForm form;
        form.setGeometry(screen.x() + 40, screen.y() + 30, 320, 240);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Captured before maximising, because both the written placement and the restored geometry
        // must equal this normal rectangle.
        normal = form.geometry();
        if (maximized) {
          form.showMaximized();
          QTRY_VERIFY(form.isMaximized());
          // Waits until the window system has applied the maximised geometry, so Save sees the
          // maximised state.
          QTRY_VERIFY(form.geometry() != normal);
        }
        StorageFor(form, IniFile)->Save();
      }
      const std::string text = ReadAll(IniFile);
      const std::string expected = "Left=" + std::to_string(normal.x()) + "\nTop=" + std::to_string(normal.y()) +
                                   "\nWidth=320\nHeight=240\nMaximized=" + (maximized ? "1" : "0") + "\n";
      QVERIFY2(text.find(expected) != std::string::npos, text.c_str());

      TTestForm again;
      StorageFor(again, IniFile)->Restore();
      QCOMPARE(again.geometry(), normal);
      QCOMPARE(again.windowState().testFlag(Qt::WindowMaximized), maximized);
    }
  }

  // Each row is a placement that Restore must reject as a whole, including the "Maximized=1"
  // appended to every row.
  void placementOutOfReachIsIgnored_data() {
    QTest::addColumn<QString>("placement");
    QTest::newRow("off every screen") << "Left=20000\nTop=20000\nWidth=300\nHeight=200";
    QTest::newRow("left of every screen") << "Left=-5000\nTop=10\nWidth=300\nHeight=200";
    QTest::newRow("no width") << "Left=10\nTop=10\nWidth=0\nHeight=200";
    QTest::newRow("negative height") << "Left=10\nTop=10\nWidth=300\nHeight=-3";
    QTest::newRow("huge width") << "Left=10\nTop=10\nWidth=100000\nHeight=200";
    QTest::newRow("not a number") << "Left=ten\nTop=10\nWidth=300\nHeight=200";
    QTest::newRow("top missing") << "Left=10\nWidth=300\nHeight=200";
  }

  void placementOutOfReachIsIgnored() {
    QFETCH(QString, placement);
    WriteAll(IniFile, "[TMainForm]\n" + placement.toStdString() + "\nMaximized=1\n");
    TTestForm form;
    form.setGeometry(7, 9, 123, 77);
    StorageFor(form, IniFile)->Restore();
    QCOMPARE(form.geometry(), QRect(7, 9, 123, 77));
    QVERIFY(!form.windowState().testFlag(Qt::WindowMaximized));
  }

  // Capacity 3. Empty paths are ignored, a repeat moves to the front, and paths differing only in
  // case are distinct. A fourth distinct path drops the oldest, removing an absent path is a
  // no-op, and capacity 0 keeps nothing.
  void recentFilesNewestFirstWithoutRepeats() {
    TMRUList list(IniFile, "MRU", 3);
    list.Add("/a.bmp");
    list.Add("/b.gsi");
    list.Add("");
    QCOMPARE(list.Items(), QStringList({"/b.gsi", "/a.bmp"}));
    list.Add("/a.bmp");  // again: moves to the front, never twice
    QCOMPARE(list.Items(), QStringList({"/a.bmp", "/b.gsi"}));
    list.Add("/A.bmp");  // another file on this system
    list.Add("/c.tif");
    QCOMPARE(list.Items(), QStringList({"/c.tif", "/A.bmp", "/a.bmp"}));  // the oldest dropped
    list.Remove("/A.bmp");
    list.Remove("/not/there");
    QCOMPARE(list.Items(), QStringList({"/c.tif", "/a.bmp"}));

    TMRUList none(IniFile, "None", 0);
    none.Add("/x");
    QVERIFY(none.Items().isEmpty());
  }

  void recentFilesPersist() {
    // The lower-case "[mru]" section is still read for "MRU". On Save it is removed, and a new
    // "[MRU]" section is appended after the remaining sections.
    WriteAll(IniFile, "[mru]\n0=/old0\n1=/old1\n2=/old2\n3=/old3\n[TMainForm]\nLabel1_Caption=/x\n");
    const QString utf8 = QString::fromUtf8("/home/me/\xE6\x97\xA5\xE6\x9C\xAC, copy.bmp");
    {
      TMRUList list(IniFile, "MRU", 8);
      list.Load();
      QCOMPARE(list.Items(), QStringList({"/old0", "/old1", "/old2", "/old3"}));
      list.Remove("/old1");
      list.Add(utf8);
      list.Save();
    }
    // The section is written afresh: no stale "3" is left behind, and the
    // other sections stay.
    QCOMPARE(ReadAll(IniFile), std::string("[TMainForm]\nLabel1_Caption=/x\n\n[MRU]\n"
                                           "0=/home/me/\xE6\x97\xA5\xE6\x9C\xAC, copy.bmp\n"
                                           "1=/old0\n2=/old2\n3=/old3\n"));
    TMRUList again(IniFile, "MRU", 8);
    again.Load();
    QCOMPARE(again.Items(), QStringList({utf8, "/old0", "/old2", "/old3"}));

    // A list edited by hand: gaps, empty entries and repeats are skipped,
    // entries beyond the capacity are not read.
    WriteAll(IniFile, "[MRU]\n0=/p\n2=/q\n3=\n4=/P\n5=/p\n6=/r\n");
    // With capacity 6 only keys 0 to 5 are read, so "6=/r" is ignored. Key 1 is absent, 3 is
    // empty, and 5 repeats 0, which leaves /p, /q, /P.
    TMRUList small(IniFile, "MRU", 6);
    small.Load();
    QCOMPARE(small.Items(), QStringList({"/p", "/q", "/P"}));
  }
};

// Creates the application object that the widgets and screen queries need, then runs every slot.
QTEST_MAIN(FormStorageTest)
#include "FormStorageTest.moc"
