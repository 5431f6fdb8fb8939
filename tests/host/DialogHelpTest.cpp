// Every dialog of the workbench and of the plug-ins, built as the program
// builds it: its Help button and F1 open its own page, which is installed
// beside the program; every tab caption shows whole; its fields are named for
// assistive technology. Run also at 125 % scaling. With TESK_HELP_SCREENSHOTS
// naming a folder, each dialog's picture is written there as TOPIC.png (the
// pictures of the help pages).

#include "BitMask.h"
#include "ChanelWindow.h"
#include "Comp.h"
#include "DataMod.h"
#include "DropG.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "PicInfo.h"
#include "PrnServ.h"
#include "RawDialog.h"
#include "Setup8bit.h"

#include "plugins/deviation/StatDev.h"
#include "plugins/median/MedForm.h"
#include "plugins/pool/ImagePooling.h"
#include "plugins/restore/Ir_restore.h"
#include "plugins/speckle/GammaMAPFilter.h"
#include "ui/Help.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct TDialogCase {
  QString Topic;
  const char* HelpButton;
  bool NamedFields;  // every field is named apart
  // Builds the dialog; the images it needs live in `keep`.
  std::function<QWidget*(TMainWindowFixture& f, std::vector<std::unique_ptr<TBigBitmap>>& keep)> Make;
};

TBigBitmap& Keep(std::vector<std::unique_ptr<TBigBitmap>>& keep, TPixelFormat format) {
  keep.push_back(MakeImage(format, 64, 48));
  return *keep.back();
}

std::vector<TDialogCase> Cases() {
  using TKeep = std::vector<std::unique_ptr<TBigBitmap>>;
  return {
      {"two-images", "btnHelp", true,
       [](TMainWindowFixture&, TKeep& k) {
         return new TGrayDrop(nullptr, Keep(k, pf8bit), Keep(k, pf8bit), nullptr);
       }},
      {"channels", "btnHelp", true,
       [](TMainWindowFixture&, TKeep&) { return new TChanel(nullptr, {}); }},
      {"raw-options", "btnHelp", true, [](TMainWindowFixture&, TKeep&) { return new TfmRAWOptions(nullptr); }},
      {"sixteen-bit", "btnHelp", true,
       [](TMainWindowFixture&, TKeep& k) {
         TSetup8Target target;
         target.Image = &Keep(k, pf16bit);
         return new TSetup8(nullptr, target);
       }},
      {"sixteen-bit", "btnHelp", true, [](TMainWindowFixture&, TKeep&) { return new TfmBitmask(nullptr, 255, false); }},
      {"picture-info", "btnHelp", true, [](TMainWindowFixture&, TKeep&) { return new TfmPictureInfo(nullptr); }},
      {"jpeg-quality", "btnHelp", true, [](TMainWindowFixture&, TKeep&) { return new TCompress(nullptr); }},
      {"printing", "tbtHelp", false,
       [](TMainWindowFixture& f, TKeep&) -> QWidget* {
         f.Main->NewImageWindow(*MakeImage(pf8bit, 30, 20), "printed", true, "");
         f.Main->Print1Click();
         return f.Main->DataModule1->PrintService1->PreviewForm();
       }},
      {"restoration", "BitBHelp", false,
       [](TMainWindowFixture&, TKeep& k) { return new TIRrestore(nullptr, Keep(k, pf8bit).GetHandle(), 0); }},
      {"speckle", "btnHelp", true,
       [](TMainWindowFixture& f, TKeep& k) {
         return new TGammaMAP(nullptr, Keep(k, pf24bit).GetHandle(), 0, (f.TempPath("tesk.ini")).toStdString());
       }},
      {"spectrum-median", "btnHelp", true,
       [](TMainWindowFixture&, TKeep& k) { return new TfrmSpMedAllInOne(nullptr, Keep(k, pf24bit).GetHandle(), 0); }},
      {"pooling-with-step", "btnHelp", true,
       [](TMainWindowFixture&, TKeep&) { return new TImagePoolingWithStep(nullptr, 0); }},
      {"deviation", "btnHelp", true, [](TMainWindowFixture&, TKeep&) { return new TStat2(nullptr); }},
  };
}

}  // namespace

class DialogHelpTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

 private slots:
  void initTestCase() { SetHelpFolder(TESK_HELP_DIR); }
  void init() { F.NewMain(); }
  void cleanup() { F.Reset(); }

  void everyDialogOpensItsInstalledPage_data() {
    QTest::addColumn<int>("index");
    const std::vector<TDialogCase> cases = Cases();
    // Two dialogs share a page, so the row names carry their place.
    for (size_t i = 0; i < cases.size(); ++i)
      QTest::newRow(qPrintable(QString("%1 %2").arg(i).arg(cases[i].Topic))) << int(i);
  }

  void everyDialogOpensItsInstalledPage() {
    QFETCH(int, index);
    const TDialogCase c = Cases()[size_t(index)];
    std::vector<std::unique_ptr<TBigBitmap>> keep;
    QPointer<QWidget> dialog = c.Make(F, keep);
    QVERIFY(dialog != nullptr);
    const bool owned = dialog->parent() == nullptr;
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    QStringList shown;
    HelpViewer() = [&shown](QWidget*, const QString& page) { shown << page; };
    auto* button = dialog->findChild<QAbstractButton*>(c.HelpButton);
    QVERIFY(button != nullptr);
    QVERIFY(button->isEnabled());
    button->click();
    QTest::keyClick(dialog, Qt::Key_F1);
    HelpViewer() = [](QWidget* parent, const QString& page) { ShowHelpPage(parent, page); };
    const QString page = HelpPage(c.Topic);
    QCOMPARE(shown, (QStringList{page, page}));
    QVERIFY2(QFileInfo(page).isFile(), qPrintable(page + " is not beside the program"));

    // Every shown tab caption lies inside its bar: nothing hides behind scroll arrows.
    for (QTabBar* bar : dialog->findChildren<QTabBar*>()) {
      if (!bar->isVisibleTo(dialog)) continue;
      for (int tab = 0; tab < bar->count(); ++tab)
        if (bar->isTabVisible(tab))
          QVERIFY2(bar->tabRect(tab).right() < bar->width(), qPrintable(bar->tabText(tab) + " is cut off"));
    }
    if (c.NamedFields) QCOMPARE(UnnamedFields(*dialog), QString());

    const QString shots = qEnvironmentVariable("TESK_HELP_SCREENSHOTS");
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      QVERIFY(dialog->grab().save(shots + "/" + c.Topic + ".png"));
    }
    if (owned) delete dialog.data();
  }
};

QTEST_MAIN(DialogHelpTest)
#include "DialogHelpTest.moc"
