// "Print": the preview of the active picture on paper and the print job,
// driven through the preview's widgets; the job writes PDF files here.

#include "Childwin.h"
#include "DataMod.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "PrintRules.h"

#include <QFile>
#include <QPicture>
#include <QScrollBar>
#include <QTest>

#include <memory>

class PrintTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;
  // Collects every text the print service shows through its ShowError hook, in the order they
  // arrive.
  QStringList FPrintErrors;
  // Returned by AskPdfName each time it is called. Tests set it before the print click, so the
  // value in place at that moment is the one used.
  QString FPdfAnswer;

  TPrintService& Service() { return *F.Main->DataModule1->PrintService1; }
  // Dereferences the preview form. It is only valid after Print1 has been triggered and before the
  // preview is closed.
  TPreviewForm& Form() { return *Service().PreviewForm(); }

  TMDIChild* Add(int width, int height, const QString& caption) {
    return F.Main->NewImageWindow(*MakeImage(pf8bit, width, height), caption, true, std::string());
  }

 private slots:
  void init() {
    F.NewMain();
    FPrintErrors.clear();
    FPdfAnswer.clear();
    // Every test runs as if no printer were installed, and the three hooks below replace the
    // dialogs with test-controlled lambdas.
    Service().HasPrinter = [] { return false; };
    Service().AskPdfName = [this](QWidget*, const QString&) { return FPdfAnswer; };
    Service().ShowError = [this](QWidget*, const QString& text) { FPrintErrors << text; };
  }

  void cleanup() { F.Reset(); }

  void printNeedsAWindow() {
    // Print stays disabled until there is an image window to print.
    QVERIFY(!F.Main->Print1->isEnabled());
    Add(30, 20, "a.bmp");
    QVERIFY(F.Main->Print1->isEnabled());
  }

  void pictureIsPrintedAtItsSizeWhereItLiesOnTheSheet() {
    Add(300, 200, "photo.bmp");
    // The resolution is set before the trigger. A 300 × 200 picture at 96 dpi on a 600-dpi page is
    // then 300 × 600 / 96 = 1875 by 200 × 600 / 96 = 1250 printer pixels.
    Service().Printer().setResolution(600);
    F.Main->Print1->trigger();
    QCOMPARE(F.Main->logicalDpiX(), 96);
    Form().SetPicturePaperPosition(QPoint(600, 900));
    QPicture recorded;
    QPainter painter(&recorded);
    // The drawing is recorded into a QPicture. Its bounding rectangle then shows both where the
    // picture was put and the size it was printed at.
    F.Main->DataModule1->PrintService1Draw(painter, true, 1);
    painter.end();
    QCOMPARE(recorded.boundingRect(), QRect(600, 900, 1875, 1250));
    const QSize page = Form().PageSize();
    // The preview panel is the printed size scaled by the sheet's width over the page's width.
    QCOMPARE(Form().Panel2->width(), int(PaperToSheet(1875, Form().Sheet->width(), page.width())));
    QCOMPARE(Form().Panel2->height(), int(PaperToSheet(1250, Form().Sheet->height(), page.height())));
    // The job name is "Tesk - " followed by the window's caption.
    QCOMPARE(Service().Printer().docName(), QString("Tesk - photo.bmp"));
  }

  void pictureKeepsItsPlaceOnThePaperAcrossScales() {
    Add(30, 20, "a.bmp");
    F.Main->Print1->trigger();
    const QPoint start = Form().PicturePaperPosition();
    // A new preview starts the picture at the top-left of the printable area, in printer pixels.
    QCOMPARE(start, Service().Printer().pageLayout().paintRectPixels(Service().Printer().resolution()).topLeft());
    Form().SetPicturePaperPosition(QPoint(2400, 3000));
    // Scale 2 is 100 % and scale 0 is 200 %. At each scale, and at To Width and To Page, the
    // panel's position is worked out again from the same paper position.
    for (int scale : {2, 0, ScaleToWidth, ScaleToPage}) {
      Form().SetScaleIndex(scale);
      const QSize page = Form().PageSize();
      QCOMPARE(Form().Panel2->pos(), QPoint(int(PaperToSheet(2400, Form().Sheet->width(), page.width())),
                                            int(PaperToSheet(3000, Form().Sheet->height(), page.height()))));
    }
    // To Page: centred, no scrolling.
    const QWidget* viewport = Form().sbxMain->viewport();
    // The limit of one pixel allows for integer rounding when the sheet is centred.
    QVERIFY(std::abs(Form().Sheet->geometry().center().x() - viewport->width() / 2) <= 1);
    QVERIFY(!Form().tbtPrevPage->isVisible() && !Form().stbMain->isVisible());
  }

  void draggingThePictureMovesItOnThePaper() {
    Add(30, 20, "a.bmp");
    F.Main->Print1->trigger();
    Form().SetScaleIndex(2);
    const QPoint before = Form().Panel2->pos();
    // The press at (2, 2) and release at (42, 32) drag the picture by (40, 30) sheet pixels. The
    // panel must move by exactly that much.
    SendMouse(Form().Image2, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    SendMouse(Form().Image2, QEvent::MouseMove, QPoint(42, 32), Qt::NoButton, Qt::LeftButton);
    SendMouse(Form().Image2, QEvent::MouseButtonRelease, QPoint(42, 32), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(Form().Panel2->pos(), before + QPoint(40, 30));
    const QSize page = Form().PageSize();
    // The paper position is the sheet position converted back, not the one before plus a paper
    // distance. The conversion truncates: 1875 becomes 299 on a 793-wide sheet and 299 becomes
    // 1870 again.
    QCOMPARE(Form().PicturePaperPosition().x(), int(SheetToPaper(before.x() + 40, Form().Sheet->width(), page.width())));
  }

  void scrollBoxKeysFollowTheirRules() {
    Add(30, 20, "a.bmp");
    F.Main->Print1->trigger();
    Form().SetScaleIndex(0);  // 200 %: both scroll bars
    QScrollBar* across = Form().sbxMain->horizontalScrollBar();
    QScrollBar* down = Form().sbxMain->verticalScrollBar();
    QVERIFY(across->maximum() > 0 && down->maximum() > 0);
    QTest::keyClick(Form().sbxMain, Qt::Key_Down);
    // Down moves one single step from the top.
    QCOMPARE(down->value(), down->singleStep());
    QTest::keyClick(Form().sbxMain, Qt::Key_PageDown);
    // PageDown moves one viewport height, stopping at the maximum.
    QCOMPARE(down->value(), std::min(down->maximum(), Form().sbxMain->viewport()->height()));
    QTest::keyClick(Form().sbxMain, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(across->value(), across->maximum());
    QCOMPARE(down->value(), down->maximum());
    QTest::keyClick(Form().sbxMain, Qt::Key_Left, Qt::ControlModifier);
    // Ctrl+Left moves one viewport width less one single step, as in ScrollForKey. There, a
    // 300-wide client with a step of 10 moves 290.
    QCOMPARE(across->value(), across->maximum() - (Form().sbxMain->viewport()->width() - across->singleStep()));
    QTest::keyClick(Form().sbxMain, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(down->value(), 0);
    QTest::keyClick(Form().sbxMain, Qt::Key_Home);
    QCOMPARE(across->value(), 0);
    // Escape closes the preview, and the service then reports no preview form.
    QTest::keyClick(Form().sbxMain, Qt::Key_Escape);
    QVERIFY(Service().PreviewForm() == nullptr);
  }

  void severalPagesShowTheirButtons() {
    Add(30, 20, "a.bmp");
    F.Main->Print1->trigger();
    Service().SetPageCount(3);
    // QTRY_VERIFY keeps polling while events are processed, so a button that is shown after
    // SetPageCount returns still passes.
    QTRY_VERIFY(Form().tbtNextPage->isVisible());
    QVERIFY(Form().stbMain->isVisible());
    QVERIFY(!Form().tbtPrevPage->isEnabled());
    Form().tbtNextPage->click();
    QCOMPARE(Form().CurrentPage(), 2);
    QCOMPARE(Form().stbMain->currentMessage(), QString("Page 2 of 3"));
    // A count of 0 is raised to one page, and the current page falls back to page 1.
    Service().SetPageCount(0);
    QCOMPARE(Service().PageCount(), 1);
    QCOMPARE(Form().CurrentPage(), 1);
    QTRY_VERIFY(!Form().tbtNextPage->isVisible());
  }

  void bandsDrawWhatOneConversionWould() {
    // Two bands of rows: 16 MiB ÷ (4 × 4100) = 1023 rows each.
    TBigBitmap image;
    image.Allocate(pf8bit, 37, 11, CreateGrayPalette());
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x) image.GetScanline(y)[x] = static_cast<uint8_t>(7 * x + 23 * y);
    // The target starts 50 pixels left of the page and is wider than it, so the banded drawing
    // also has to clip on both sides the way one whole drawImage does.
    const QRect target(-50, 10, 4150, 1100);
    const QRect page(0, 0, 4100, 1200);
    QImage drawn(page.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    DrawImageBanded(painter, image, target, page);
    painter.end();
    QImage expected(page.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter whole(&expected);
    whole.drawImage(target.topLeft(), RenderRegion(image, QRect(0, 0, 37, 11), target.size()));
    whole.end();
    // The images must match pixel for pixel. The bands leave no seams or rounding differences.
    QVERIFY(drawn == expected);
  }

  // The paper shows what the window shows: a windowed 16-bit picture is
  // printed through its value window, one shown by a bit mask through the
  // mask. Printed at the screen's resolution, the printed picture is the
  // screen's, pixel for pixel.
  void sixteenBitPrintsAsShown() {
    auto image = std::make_unique<TBigBitmap>();
    image->Allocate(pf16bit, 40, 30, nullptr);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) reinterpret_cast<uint16_t*>(image->GetScanline(y))[x] = uint16_t(1000 + 50 * x + 7 * y);
    TMDIChild* child = F.Main->NewImageWindow(*image, "camera.tif", true, std::string());
    int centre = 2000, width = 1000;
    // Centre 2000 and width 1000 make a value window from 1500 to 2500.
    child->ShowValueView(std::make_shared<const TValueView>(WindowView(child->Image(), 1, centre, width)));

    const auto printed = [this](const QPoint& at) {
      F.Main->Print1->trigger();
      // With the printer at the screen's resolution, one picture pixel is one paper pixel. The 40
      // × 30 region copied below is then the whole picture.
      Service().Printer().setResolution(F.Main->logicalDpiX());
      Form().SetPicturePaperPosition(at);
      QImage paper(Form().PageSize(), QImage::Format_RGB32);
      paper.fill(Qt::white);
      QPainter painter(&paper);
      F.Main->DataModule1->PrintService1Draw(painter, true, 1);
      painter.end();
      // Only the picture's own rectangle is compared; the white paper around it is not.
      return paper.copy(QRect(at, QSize(40, 30)));
    };
    const auto onScreen = [child] {
      const QRect all(0, 0, 40, 30);
      return RenderRegion(child->Image(), all, all.size(), all, child->ShownValueView().get())
          .convertToFormat(QImage::Format_RGB32);
    };
    const QImage windowed = printed(QPoint(30, 40));
    QCOMPARE(Form().Image2->ValueView(), child->ShownValueView().get());
    QVERIFY(windowed == onScreen());
    // The window 1500 … 2500 over values 1000 + 50x + 7y.
    for (int x : {0, 10, 20, 39}) {
      const int v = 1000 + 50 * x;
      // On row 0: x = 10 gives 1500, so 0. x = 20 gives 2000, so 500 × 255 / 1000 = 127. x = 39
      // gives 2950, above the window, so 255.
      const int expected = v < 1500 ? 0 : v > 2500 ? 255 : (v - 1500) * 255 / 1000;
      QCOMPARE(qGray(windowed.pixel(x, 0)), expected);
    }

    child->SetGrayPalette();
    // The gray palette and the mask replace the value view. The printed gray then becomes the
    // value shifted right by 8.
    child->Image().SetBitMask(0xFF00);
    const QImage masked = printed(QPoint(5, 5));
    QVERIFY(Form().Image2->ValueView() == nullptr);
    QVERIFY(masked == onScreen());
    // Pixel (39, 29) holds 1000 + 1950 + 203 = 3153, and 3153 >> 8 = 12.
    QCOMPARE(qGray(masked.pixel(39, 29)), (1000 + 50 * 39 + 7 * 29) >> 8);
  }

  void printWritesAOnePagePdfWithoutAPrinter() {
    Add(30, 20, "one page.bmp");
    F.Main->Print1->trigger();
    // The answer is set after the preview opens and before Print is clicked, which is when
    // AskPdfName gets called.
    FPdfAnswer = F.TempPath("out.pdf");
    Form().tbtPrint->click();
    QVERIFY2(FPrintErrors.isEmpty(), qPrintable(FPrintErrors.join('\n')));
    QFile pdf(FPdfAnswer);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The text after "/Type /Page" must be a newline, a return or a space. Page-tree objects
    // ("/Type /Pages") are then not counted, and exactly one page object remains.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    // Only the PDF is left in the folder, so the job left no hidden or other files behind.
    QCOMPARE(QDir(F.TempFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.pdf"});
    // The name offered for the PDF is the picture's base name with "_.pdf" added, e.g. "one
    // page.bmp" gives "one page_.pdf".
    QCOMPARE(Service().ProposedPdfName.section('/', -1), QString("one page_.pdf"));
  }

  // A file named in the print dialog is written without asking for a name again.
  void printDialogsFileIsTheOneWritten() {
    Add(30, 20, "a.bmp");
    F.Main->Print1->trigger();
    int asked = 0;
    // Counts the requests for a name. Asking at all would fail the test, since the file was
    // already chosen on the printer.
    Service().AskPdfName = [&asked](QWidget*, const QString&) {
      ++asked;
      return QString();
    };
    Service().Printer().setOutputFormat(QPrinter::PdfFormat);
    Service().Printer().setOutputFileName(F.TempPath("chosen.pdf"));
    QVERIFY(Service().PrintPages(1, 1));
    QCOMPARE(asked, 0);
    QVERIFY(QFile::exists(F.TempPath("chosen.pdf")));
  }

  // A turned or smaller page keeps the picture on it, or says that it runs off.
  void pageSetupKeepsThePictureOnTheSheet_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("fits");
    QTest::newRow("small picture") << 300 << 500 << true;
    // A 1100-pixel-tall picture cannot fit on the landscape page, so it is put at the top and
    // reported.
    QTest::newRow("taller than the turned page") << 300 << 1100 << false;
  }

  void pageSetupKeepsThePictureOnTheSheet() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, fits);
    Add(width, height, "a.bmp");
    F.Main->Print1->trigger();
    QPrinter& printer = Service().Printer();
    printer.setPageOrientation(QPageLayout::Portrait);
    Form().PrinterSetupChanged();
    const QSize portrait = Form().PageSize();
    // Near the bottom of the portrait page, below where a landscape page ends.
    Form().SetPicturePaperPosition(QPoint(0, portrait.height() * 3 / 4));
    printer.setPageOrientation(QPageLayout::Landscape);
    Form().PrinterSetupChanged();
    const QSize page = Form().PageSize();
    QVERIFY(page.height() < portrait.height());
    // The printed size at the printer's resolution on both axes, from the form's screen dpi. The
    // fit checks below use it.
    const TPrintSize size = PrintedSize(width, height, printer.resolution(), printer.resolution(), Form().logicalDpiX());
    const QPoint at = Form().PicturePaperPosition();
    QVERIFY(at.y() >= 0);
    if (fits) {
      QVERIFY(at.y() + size.Height <= page.height());
      QVERIFY(FPrintErrors.isEmpty());
    } else {
      // When the picture is taller than the page it is pinned to the top. This is as KeepOnPage
      // places it, and exactly one SPictureRunsOff message is shown.
      QCOMPARE(at.y(), 0);
      QCOMPARE(FPrintErrors, QStringList{SPictureRunsOff});
    }
  }

  void failedJobIsReportedAndPrintComesBack() {
    Add(30, 20, "a.bmp");
    F.Main->Print1->trigger();
    // The folder does not exist, so writing the PDF fails.
    FPdfAnswer = F.TempPath("missing folder/out.pdf");
    Form().tbtPrint->click();
    QCOMPARE(FPrintErrors.size(), 1);
    QVERIFY(FPrintErrors.first().startsWith("The PDF file could not be written"));
    // After the failure both print buttons are enabled again, and no partial file is left.
    QVERIFY(Form().tbtPrint->isEnabled());
    QVERIFY(Form().tbtPrintDialog->isEnabled());
    QVERIFY(!QFile::exists(FPdfAnswer));
  }

  void secondPrintRaisesThePreviewWithTheActivePicture() {
    Add(30, 20, "first.bmp");
    F.Main->Print1->trigger();
    TPreviewForm* preview = &Form();
    Add(64, 48, "second.bmp");
    F.Main->Print1->trigger();
    // A second Print reuses the open preview and shows the picture of the now active window.
    QCOMPARE(&Form(), preview);
    QCOMPARE(Form().Image2->Bitmap()->GetWidth(), 64);
    QCOMPARE(Service().Printer().docName(), QString("Tesk - second.bmp"));
    int previews = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<TPreviewForm*>(top) != nullptr && top->isVisible()) ++previews;
    QCOMPARE(previews, 1);
    // Closing the preview clears the service's pointer to it.
    Form().close();
    QVERIFY(Service().PreviewForm() == nullptr);
  }
};

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
