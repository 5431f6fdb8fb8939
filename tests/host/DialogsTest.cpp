// The Open dialog with its picture preview, the JPEG quality dialog and the
// picture info dialog, driven through their widgets.

#include "Comp.h"
#include "EH.h"
#include "GuiTestSupport.h"
#include "PicInfo.h"

#include "Biggraphics/GSIImage.h"
#include "Biggraphics/Jpeg.h"
#include "Biggraphics/tiff/Tiff.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Writes a picture of one gray level (one colour, B = G = R, for 24-bit)
// through the writer of TImage, after `prepare` has set its extra fields.
template <class TImage>
void WriteImage(const QString& path, TPixelFormat format, QSize size, uint8_t level,
                const std::function<void(TImage&)>& prepare = {}) {
  // Only 8-bit images get a gray palette; the other formats here carry none.
  TImage image;
  image.Allocate(format, size.width(), size.height(), format == pf8bit ? CreateGrayPalette() : nullptr);
  for (int y = 0; y < size.height(); ++y) {
    uint8_t* row = image.GetScanline(y);
    // Each row's bytes are filled over RowBytes, so in 24-bit the three channels of every pixel
    // hold the same level.
    for (int i = 0; i < image.RowBytes(); ++i) row[i] = level;
  }
  // Runs after the pixels are set and before the save, so the extra fields reach the file.
  if (prepare) prepare(image);
  image.SaveToFile(path.toStdString());
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // On failure QVERIFY returns from this helper only; the file is closed when QFile goes out of
  // scope.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Sorted so the comparison does not depend on the order the view lists its rows in.
QStringList SortedNames(QStringList names) {
  names.sort();
  return names;
}

// The file names the dialog's list shows now.
QStringList ListedFiles(const TOpenEH& dialog) {
  auto* view = dialog.findChild<QListView*>("listView");
  // An empty list while the view or its model is missing lets QTRY_COMPARE keep waiting instead of
  // failing at once.
  if (!view || !view->model()) return {};
  QStringList names;
  const QModelIndex root = view->rootIndex();
  // Rows under the view's root index are the entries of the folder shown now.
  for (int row = 0; row < view->model()->rowCount(root); ++row)
    names << view->model()->index(row, 0, root).data().toString();
  return SortedNames(names);
}

// Picks the filter at `index` (from 0) in the dialog's filter list with the
// keyboard, as the user does.
void ChooseFilter(TOpenEH& dialog, int index) {
  // The key presses step the combo one entry at a time, so it reacts as it would to the user.
  auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
  QVERIFY(combo);
  while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

bool IsColour(const QImage& image, QPoint at, QRgb colour) { return image.pixel(at) == colour; }

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private:
  // Filled into the global TempDir in initTestCase, before any image is allocated.
  QTemporaryDir FTempDir;   // the image core's pixel stores
  QTemporaryDir FFiles;     // the files the dialog previews

  QString Path(const QString& name) const { return FFiles.filePath(name); }

 private slots:
  // Builds every file the tests preview, once for the whole run. long.gsi's comment is 23 + 300 +
  // 7 = 330 characters, under the field's 380.
  void initTestCase() {
    QVERIFY(FTempDir.isValid());
    QVERIFY(FFiles.isValid());
    TempDir = FTempDir.path().toStdString();

    WriteImage<TGSIImage>(Path("small.gsi"), pf8bit, {40, 30}, 77,
                          [](TGSIImage& image) { image.SetComment("a gray picture"); });
    WriteImage<TGSIImage>(Path("wide.gsi"), pf8bit, {2000, 100}, 200);
    WriteImage<TTiff>(Path("described.tif"), pf8bit, {20, 10}, 50,
                      [](TTiff& image) { image.SetComment("described in the file"); });
    WriteImage<TJPEGImage>(Path("photo.jpg"), pf24bit, {16, 8}, 120,
                           [](TJPEGImage& image) { image.CompressionQuality = 75; });
    WriteImage<TBigBitmap>(Path("plain.bmp"), pf24bit, {12, 7}, 10);
    WriteImage<TGSIImage>(Path("long.gsi"), pf8bit, {8, 8}, 9, [](TGSIImage& image) {
      image.SetComment("Start of a long comment" + std::string(300, '.') + "its end");
    });
    // A file of zero bytes.
    WriteBytes(Path("empty.gsi"), QByteArray());

    // Headers promise more than the files hold.
    WriteBytes(Path("short.gsi"), QByteArray(100, '\x7f'));
    // Starts with the bytes of a JPEG start marker and holds plain text after them.
    WriteBytes(Path("garbage.jpg"), QByteArray("\xff\xd8\xff\xe0 not really a JPEG file"));
    // 4096 bytes, which the preview never reads while the RAW filter rules it out.
    WriteBytes(Path("data.raw"), QByteArray(64 * 64, '\x40'));
    WriteBytes(Path("notes.txt"), QByteArray("no picture"));
  }

  // The filters keep the host's names and order; each shows the files its
  // patterns name, RAW data every file.
  void filtersListTheirFiles_data() {
    // index counts from 1, as FilterIndex reports it; the combo counts from 0.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("all") << 1 << "All (*.gsi, *.bmp,*.jpg, *.tif)"
                         << QStringList{"a.gsi", "b.bmp", "c.jpg", "e.tif", "f.tiff"};
    QTest::newRow("gsi") << 2 << "Gray-Scale Image (*.gsi)" << QStringList{"a.gsi"};
    QTest::newRow("bmp") << 3 << "Windows Bitmap (*.bmp)" << QStringList{"b.bmp"};
    QTest::newRow("jpeg") << 4 << "JPEG" << QStringList{"c.jpg", "d.jpeg"};
    // RAW Data lists every file, even "h" with no extension.
    QTest::newRow("raw") << 5 << "RAW Data (*.*)"
                         << QStringList{"a.gsi", "b.bmp", "c.jpg", "d.jpeg", "e.tif", "f.tiff", "g.raw", "h"};
    QTest::newRow("tiff") << 6 << "TIFF 6.0" << QStringList{"e.tif", "f.tiff"};
  }

  // Each file holds one byte, because listing depends on names only.
  void filtersListTheirFiles() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QTemporaryDir folder;
    for (const char* file : {"a.gsi", "b.bmp", "c.jpg", "d.jpeg", "e.tif", "f.tiff", "g.raw", "h"})
      WriteBytes(folder.filePath(file), "x");

    TOpenEH dialog;
    QCOMPARE(dialog.defaultSuffix(), QString("gsi"));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
    auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(combo);
    QCOMPARE(combo->count(), 6);
    QCOMPARE(combo->itemText(index - 1), name);
    // The dialog opens on the first filter.
    QCOMPARE(dialog.FilterIndex(), 1);

    dialog.setDirectory(folder.path());
    dialog.show();
    // index - 1 turns the 1-based filter number into the combo's 0-based row.
    ChooseFilter(dialog, index - 1);
    QCOMPARE(dialog.FilterIndex(), index);
    // Retried because the list is filled only after the folder has been read.
    QTRY_COMPARE(ListedFiles(dialog), files);
  }

  // Choosing "RAW Data" switches the preview off and locks it; any other
  // filter unlocks it and leaves it off.
  void rawFilterTurnsThePreviewOff() {
    TOpenEH dialog;
    dialog.show();
    emit dialog.currentChanged(Path("small.gsi"));
    QVERIFY(dialog.PreviewButton->isEnabled());

    // Combo row 4 is filter 5, RAW Data; row 5 is TIFF.
    ChooseFilter(dialog, 4);
    QVERIFY(!dialog.CheckBox1->isChecked());
    QVERIFY(!dialog.CheckBox1->isEnabled());
    QCOMPARE(dialog.PictureLabel->text(), QString("Picture:"));
    QVERIFY(!dialog.PreviewButton->isEnabled());
    QVERIFY(!dialog.PaintBox->HasPicture());

    ChooseFilter(dialog, 5);
    QVERIFY(dialog.CheckBox1->isEnabled());
    QVERIFY(!dialog.CheckBox1->isChecked());

    // Setting the filter in code locks and unlocks the check box just as choosing it does.
    dialog.SetFilterIndex(5);
    QCOMPARE(dialog.FilterIndex(), 5);
    QVERIFY(!dialog.CheckBox1->isEnabled());
    dialog.SetFilterIndex(2);
    QVERIFY(dialog.CheckBox1->isEnabled());
  }

  void previewOfTheCurrentFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("gsi comment") << "small.gsi" << "Picture: (40x30)" << "a gray picture";
    QTest::newRow("tiff description") << "described.tif" << "Picture: (20x10)" << "described in the file";
    QTest::newRow("jpeg quality") << "photo.jpg" << "Picture: (16x8)" << "CompressionQuality - 75";
    QTest::newRow("bmp") << "plain.bmp" << "Picture: (12x7)" << "";
    QTest::newRow("wide") << "wide.gsi" << "Picture: (2000x100)" << "";
    QTest::newRow("damaged gsi") << "short.gsi" << "Picture:" << "";
    QTest::newRow("damaged jpeg") << "garbage.jpg" << "Picture:" << "";
    QTest::newRow("raw is not read") << "data.raw" << "Picture:" << "";
    QTest::newRow("not a picture") << "notes.txt" << "Picture:" << "";
    QTest::newRow("missing") << "missing.gsi" << "Picture:" << "";
    QTest::newRow("empty file") << "empty.gsi" << "Picture:" << "";
    QTest::newRow("folder") << "" << "Picture:" << "";
  }

  void previewOfTheCurrentFile() {
    QFETCH(QString, file);
    QFETCH(QString, label);
    QFETCH(QString, text);
    // Preview starts checked, so every current file is read.
    TOpenEH dialog;
    QVERIFY(dialog.CheckBox1->isChecked());
    // A picture first, so that a failure has something to clear.
    emit dialog.currentChanged(Path("plain.bmp"));
    QVERIFY(dialog.PaintBox->HasPicture());

    // An empty name stands for the folder itself.
    emit dialog.currentChanged(file.isEmpty() ? FFiles.path() : Path(file));
    // A label with no size means nothing was shown, so the button and the panel must be empty as
    // well.
    const bool shown = label != "Picture:";
    QCOMPARE(dialog.PictureLabel->text(), label);
    QCOMPARE(dialog.Edit1->text(), text);
    QCOMPARE(dialog.PreviewButton->isEnabled(), shown);
    QCOMPARE(dialog.PaintBox->HasPicture(), shown);
  }

  // The panel shows the file's pixels: the small gray picture centred, the
  // wide one shrunk to the box's width with its aspect ratio.
  void previewShowsThePicture() {
    // In a 150 x 150 box the 40 x 30 picture sits at ((150 - 40) / 2, (150 - 30) / 2) = (55, 60).
    // The sampled pixels lie just inside its corners, whose last column is 94 and last row is 89.
    TOpenEH dialog;
    dialog.PaintBox->setFixedSize(150, 150);
    emit dialog.currentChanged(Path("small.gsi"));
    QImage shot = dialog.PaintBox->grab().toImage();
    QCOMPARE(dialog.PaintBox->DrawRect(), QRect(55, 60, 40, 30));
    QCOMPARE(shot.pixel(56, 61), qRgb(77, 77, 77));
    QCOMPARE(shot.pixel(93, 88), qRgb(77, 77, 77));

    emit dialog.currentChanged(Path("wide.gsi"));
    // 2000 x 100 shrunk to width 150 gives a height of 100 * 150 / 2000 = 7.5, drawn as 7 rows;
    // row 8 is below the picture.
    QCOMPARE(dialog.PaintBox->DrawRect(), QRect(0, 0, 150, 7));
    shot = dialog.PaintBox->grab().toImage();
    QCOMPARE(shot.pixel(1, 1), qRgb(200, 200, 200));
    QCOMPARE(shot.pixel(148, 5), qRgb(200, 200, 200));
    QVERIFY(shot.pixel(75, 8) != qRgb(200, 200, 200));
  }

  // Clicking the check box off clears every part of the preview.
  void uncheckingPreviewClearsIt() {
    TOpenEH dialog;
    emit dialog.currentChanged(Path("small.gsi"));
    QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
    QVERIFY(!dialog.CheckBox1->isChecked());
    QCOMPARE(dialog.PictureLabel->text(), QString("Picture:"));
    QCOMPARE(dialog.Edit1->text(), QString());
    QVERIFY(!dialog.PreviewButton->isEnabled());
    QVERIFY(!dialog.PaintBox->HasPicture());

    // Unchecked, a new current file is not read either.
    emit dialog.currentChanged(Path("photo.jpg"));
    QVERIFY(!dialog.PaintBox->HasPicture());

    // Checking it again previews the current file.
    QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
    QCOMPARE(dialog.PictureLabel->text(), QString("Picture: (16x8)"));
    QVERIFY(dialog.PreviewButton->isEnabled());
  }

  void editHoldsAtMost380Characters() {
    TOpenEH dialog;
    QVERIFY(dialog.Edit1->isReadOnly());
    // The same 380 as a GSI comment with its terminator.
    QCOMPARE(dialog.Edit1->maxLength(), 380);
  }

  void longCommentShowsFromItsStart() {
    TOpenEH dialog;
    dialog.show();
    emit dialog.currentChanged(Path("long.gsi"));
    QVERIFY(dialog.Edit1->text().endsWith("its end"));
    // Cursor position 0 means the field shows the comment from its start, not its end.
    QCOMPARE(dialog.Edit1->cursorPosition(), 0);
  }

  // A name typed without extension takes the chosen filter's; one typed with
  // an extension keeps it.
  void saveDialogAddsTheFilterExtension_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("bmp") << "Bitmaps (*.bmp)" << "cut1" << "cut1.bmp";
    QTest::newRow("gsi") << "Gray-Scale Image (*.gsi)" << "cut1" << "cut1.gsi";
    QTest::newRow("raw") << "RAW (image data without any header) (*.raw)" << "cut1" << "cut1.raw";
    QTest::newRow("typed extension") << "Bitmaps (*.bmp)" << "cut1.tif" << "cut1.tif";
  }

  void saveDialogAddsTheFilterExtension() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    // Five filters, so the one picked decides which extension is added.
    const QString filters =
        "Bitmaps (*.bmp);;Gray-Scale Image (*.gsi);;JPEG (*.jpg);;TIFF (*.tif);;"
        "RAW (image data without any header) (*.raw)";
    // AskSavePictureName blocks in the dialog's own loop, so the answer is typed from a zero-delay
    // timer that runs once the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TSavePictureDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QString("Saving : Picture"));
      dialog->selectNameFilter(filter);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      name->setText(typed);
      dialog->accept();
    });
    const QString answer = AskSavePictureName(nullptr, "Saving : Picture", filters, Path("proposed_"));
    // The typed name replaces the proposed one in the same folder.
    QCOMPARE(answer, Path(chosen));
  }

  // The panel's drawing rule: centred when the picture fits, else shrunk from
  // the top-left keeping the aspect ratio. The kept image may be smaller than
  // the picture; the picture's size decides.
  void paintBoxPlacesThePicture_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawn");
    // The box is 100 x 80. Centred: ((100 - 20) / 2, (80 - 10) / 2) = (40, 35). Too tall: height
    // 80, width 50 * 80 / 200 = 20. Too high by a pixel: 60 * 80 / 81 = 59.3, drawn as 59.
    QTest::newRow("fits, centred") << QSize(20, 10) << QSize(20, 10) << QRect(40, 35, 20, 10);
    QTest::newRow("exactly the box") << QSize(100, 80) << QSize(100, 80) << QRect(0, 0, 100, 80);
    QTest::newRow("too wide") << QSize(400, 100) << QSize(400, 100) << QRect(0, 0, 100, 25);
    QTest::newRow("too tall") << QSize(50, 200) << QSize(50, 200) << QRect(0, 0, 20, 80);
    QTest::newRow("too high by a pixel") << QSize(60, 81) << QSize(60, 81) << QRect(0, 0, 59, 80);
    // Drawn from the picture's 2048 x 512 ratio, the same 100 x 25 as the too-wide row.
    QTest::newRow("kept smaller") << QSize(1024, 256) << QSize(2048, 512) << QRect(0, 0, 100, 25);
  }

  void paintBoxPlacesThePicture() {
    QFETCH(QSize, image);
    QFETCH(QSize, picture);
    QFETCH(QRect, drawn);
    TPicturePaintBox box;
    box.setFixedSize(100, 80);
    QImage red(image, QImage::Format_RGB32);
    red.fill(Qt::red);
    box.SetPicture(red, picture);
    QCOMPARE(box.DrawRect(), drawn);

    const QImage shot = box.grab().toImage();
    const QRgb colour = qRgb(255, 0, 0);
    // The corners just inside are red; just outside, where there is room, not.
    QVERIFY(IsColour(shot, drawn.topLeft() + QPoint(1, 1), colour));
    QVERIFY(IsColour(shot, drawn.bottomRight() - QPoint(1, 1), colour));
    // Outside pixels are checked only where the rectangle leaves room before the box's edge.
    if (drawn.right() + 1 < box.width()) QVERIFY(!IsColour(shot, QPoint(drawn.right() + 1, drawn.top()), colour));
    if (drawn.bottom() + 1 < box.height()) QVERIFY(!IsColour(shot, QPoint(drawn.left(), drawn.bottom() + 1), colour));
    if (drawn.left() > 0) QVERIFY(!IsColour(shot, QPoint(drawn.left() - 1, drawn.top()), colour));
  }

  void paintBoxWithoutPictureSaysNone() {
    TPicturePaintBox box;
    box.setFixedSize(100, 80);
    // A picture is set first, so Clear has something to remove.
    box.SetPicture(QImage(QSize(10, 10), QImage::Format_RGB32), QSize(10, 10));
    box.Clear();
    QVERIFY(!box.HasPicture());
    const QImage shot = box.grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    // "(None)" is written across the middle; the edges stay empty.
    int inked = 0;
    // Rows 30 to 49 form the middle band of the 80-pixel box; more than 20 changed pixels there
    // count as the text.
    for (int x = 0; x < box.width(); ++x)
      for (int y = 30; y < 50; ++y) inked += shot.pixel(x, y) != background;
    QVERIFY(inked > 20);
    for (int x = 0; x < box.width(); ++x) {
      // Rows 2 and 77 lie near the top and bottom edges and must stay plain.
      QCOMPARE(shot.pixel(x, 2), background);
      QCOMPARE(shot.pixel(x, 77), background);
    }
  }

  // The enlarged preview: the picture plus a 10-pixel margin, no larger than
  // the screen, centred on it; Escape closes it.
  void previewWindow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("button") << "small.gsi" << false << QSize(40, 30);
    QTest::newRow("double click") << "small.gsi" << true << QSize(40, 30);
    // 2000 + 10 is wider than any screen in use, so the width is capped at the available width.
    QTest::newRow("wider than the screen") << "wide.gsi" << false << QSize(2000, 100);
  }

  void previewWindow() {
    QFETCH(QString, file);
    QFETCH(bool, doubleClick);
    QFETCH(QSize, picture);
    TOpenEH dialog;
    dialog.show();
    emit dialog.currentChanged(Path(file));
    if (doubleClick)
      QTest::mouseDClick(dialog.PaintBox, Qt::LeftButton);
    else
      QTest::mouseClick(dialog.PreviewButton, Qt::LeftButton);

    QPointer<QDialog> form = dialog.PreviewForm;
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QString("Preview"));
    QVERIFY(form->windowFlags().testFlag(Qt::Tool));
    const QRect screen = dialog.screen()->availableGeometry();
    // The 10 x 10 is added to the picture size as a whole: 40 x 30 gives a 50 x 40 window.
    QCOMPARE(form->size(), (picture + QSize(10, 10)).boundedTo(screen.size()));
    QCOMPARE(form->frameGeometry().center(), screen.center());

    // The window keeps its picture when the current file changes.
    emit dialog.currentChanged(Path("missing.gsi"));
    const QImage shot = form->grab().toImage();
    const QRgb level = file == "wide.gsi" ? qRgb(200, 200, 200) : qRgb(77, 77, 77);
    QCOMPARE(shot.pixel(form->width() / 2, form->height() / 2), level);

    QTest::keyClick(form, Qt::Key_Escape);
    // The QPointer turns null only once the window is deleted, so Escape must also destroy it; the
    // check is retried because that happens later.
    QTRY_VERIFY(form.isNull());
  }

  void previewButtonWithoutPictureDoesNothing() {
    TOpenEH dialog;
    // A missing file leaves no picture, so the click opens no window.
    emit dialog.currentChanged(Path("missing.gsi"));
    dialog.PreviewButtonClick();
    QVERIFY(dialog.PreviewForm.isNull());
    QCOMPARE(dialog.PreviewButton->toolTip(), QString("Preview"));
  }

  void qualityFollowsSpinAndBar() {
    TCompress dialog;
    QCOMPARE(dialog.windowTitle(), QString("High Value - Better Quality"));
    QCOMPARE(dialog.Quality(), 50);
    QCOMPARE(dialog.SpinEdit1->value(), 50);

    // The bar still shows 50 while 75 is typed, because the spin box is read only when focus
    // leaves it.
    dialog.SpinEdit1->selectAll();
    QTest::keyClicks(dialog.SpinEdit1, "75");
    QCOMPARE(dialog.TrackBar1->value(), 50);  // judged when the field is left
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog.SpinEdit1, &leave);
    QCOMPARE(dialog.TrackBar1->value(), 75);
    QCOMPARE(dialog.Quality(), 75);

    // One step of 5 takes 75 to 80.
    QTest::keyClick(dialog.SpinEdit1, Qt::Key_Up);  // one step of 5
    QCOMPARE(dialog.Quality(), 80);

    // One page of 10 takes the bar from 80 to 70, and the spin box follows.
    QTest::keyClick(dialog.TrackBar1, Qt::Key_PageDown);  // one page of 10
    QCOMPARE(dialog.TrackBar1->value(), 70);
    QCOMPARE(dialog.SpinEdit1->value(), 70);
    // 1 is accepted and copied to the spin box.
    dialog.TrackBar1->setValue(1);
    QCOMPARE(dialog.SpinEdit1->value(), 1);

  }

  // Letters and numbers past 100 are kept as typed and marked, and Ok names
  // the field instead of saving with a quality the user did not type.
  void wrongQualityIsRefusedNotRewritten() {
    // One entry holds letters and one exceeds 100. The text is kept as typed and marked with the
    // "invalid" property, and Quality stays at its default of 50.
    for (const char* typed : {"5x2", "1000"}) {
      TCompress dialog;
      dialog.show();
      dialog.SpinEdit1->setFocus();
      dialog.SpinEdit1->selectAll();
      QTest::keyClicks(dialog.SpinEdit1, typed);
      QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(dialog.SpinEdit1, &leave);
      QCOMPARE(dialog.SpinEdit1->text(), QString(typed));
      QVERIFY(dialog.SpinEdit1->property("invalid").toBool());
      QCOMPARE(dialog.Quality(), 50);
      // Ok is pressed while answer is alive, and its Text must begin by naming the field and the
      // typed text; the dialog stays open.
      TMessageBoxAnswer answer(&dialog);
      dialog.Button1->click();
      QVERIFY2(answer.Text->startsWith("JPEG quality: '" + QString(typed) + "'"), qPrintable(*answer.Text));
      QVERIFY(dialog.isVisible());
    }
  }

  void commentIsLimitedNameIsNot() {
    TfmPictureInfo dialog;
    QCOMPARE(dialog.windowTitle(), QString("Picture Info"));
    // Only the comment field is limited; the name field takes all 400 characters.
    QCOMPARE(dialog.height(), 115);
    // A GSI file keeps 379 characters of comment and its terminator.
    QTest::keyClicks(dialog.Edit2, QString(400, 'c'));
    QCOMPARE(dialog.Edit2->text(), QString(379, 'c'));
    QTest::keyClicks(dialog.Edit1, QString(400, 'n'));
    QCOMPARE(dialog.Edit1->text(), QString(400, 'n'));
  }

  // Both dialogs close with Ok from their Ok button and from Return, and with
  // Cancel from their Cancel button and from Escape.
  void dialogButtons_data() {
    QTest::addColumn<bool>("compress");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("quality Ok") << true << "Button1" << 0 << int(QDialog::Accepted);
    QTest::newRow("quality Cancel") << true << "Button2" << 0 << int(QDialog::Rejected);
    QTest::newRow("quality Return") << true << "" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("quality Escape") << true << "" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("info Ok") << false << "btOk" << 0 << int(QDialog::Accepted);
    QTest::newRow("info Cancel") << false << "btCancel" << 0 << int(QDialog::Rejected);
    QTest::newRow("info Return") << false << "" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("info Escape") << false << "" << int(Qt::Key_Escape) << int(QDialog::Rejected);
  }

  void dialogButtons() {
    QFETCH(bool, compress);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, result);
    std::unique_ptr<QDialog> dialog;
    if (compress)
      dialog = std::make_unique<TCompress>();
    else
      dialog = std::make_unique<TfmPictureInfo>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Set to -1 first, since a dialog not yet closed already reports Rejected (0) and would pass
    // the Cancel rows falsely.
    dialog->setResult(-1);
    if (!button.isEmpty()) {
      auto* push = dialog->findChild<QPushButton*>(button);
      QVERIFY(push);
      QTest::mouseClick(push, Qt::LeftButton);
    } else {
      // A field of the dialog gets focus, so Return and Escape reach the dialog through its
      // focused field.
      QWidget* focus = compress ? static_cast<QWidget*>(static_cast<TCompress*>(dialog.get())->SpinEdit1)
                                : static_cast<TfmPictureInfo*>(dialog.get())->Edit1;
      focus->setFocus();
      QTest::keyClick(focus, Qt::Key(key));
    }
    QCOMPARE(dialog->result(), result);
    // Either way the dialog must also close.
    QVERIFY(!dialog->isVisible());
  }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
