#pragma once

// TSpectrums: the docked list of images kept in memory without a window of
// their own (spectral images, results of spectral plug-ins, GSI results of
// ordinary ones), with their size and comment, closing and saving, and the
// magnifier picture of the zoom view tool.

#include "Workspace.h"

#include "Biggraphics/GSIImage.h"

#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TMainForm;
enum TSaveAnswer : int;

inline const char* const SUnsavedSpectrum = "You have unsaved spectrum. ";
inline const char* const SUnsavedSpectrums = "You have unsaved spectrums. ";
inline const char* const SSaveThem = "Save them?";

// One entry: its caption and sub-items are the row's columns; it owns its image.
class TSpectrumItem : public QTreeWidgetItem {
 public:
  std::unique_ptr<TGSIImage> Image;
  // The caption as plug-ins read it through "Communication".
  std::string CaptionText;
};

class TSpectrums : public QWidget {
  Q_OBJECT

 public:
  explicit TSpectrums(TMainForm& mainForm);
  ~TSpectrums() override;

  QSplitter* Splitter2 = nullptr;
  QWidget* Panel1 = nullptr;  // holds the magnifier
  QLabel* zoomImage = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Close1 = nullptr;
  QAction* Saveas1 = nullptr;

  int Count() const;
  TSpectrumItem* Item(int index) const;
  // Indices of the selected entries in list order.
  std::vector<int> SelectedIndices() const;
  // The focused entry (the list's current one), or null.
  TSpectrumItem* FocusedItem() const;
  int IndexOf(const TSpectrumItem* item) const;

  void AddEntry(TListEntry entry);
  // Moves the entry-number column to the front, once.
  void ShowEntryNumberFirst();
  bool EntryNumberFirst() const;

  // "Close...": the selected entries, asking about unsaved ones.
  void Close1Click();
  // Asks about every unsaved entry, last to first, when the program closes,
  // saving those answered Yes; removes nothing. False when closing is to stop.
  bool ExitQuery();

  // Status read-out of the focused entry.
  void UpdateStatus();

  // The magnifier's side: a square as large as fits its panel.
  void Panel1Resize();
  bool ZoomPanelVisible() const;
  void SetZoomPanelVisible(bool visible);
  // The magnifier's width while its panel is narrower than tall, else its height.
  int ZoomViewSide() const;
  QSize ZoomViewSize() const;
  // Shows `picture` in the magnifier, stretched over it.
  void ShowZoomView(const QImage& picture);

  // Clears the selection and repaints the list, as a click on an image window does.
  void ClearSelection();

  // Asks the save question; tests replace it.
  static std::function<TSaveAnswer(QWidget* parent, const QString& text, bool offerNoToAll)> AskSave;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Saves the entry through the main window's save dialog; true when saved.
  bool SaveEntry(TSpectrumItem* item);
  QString QuestionText(const TSpectrumItem* item, bool plural) const;
  void DeleteEntry(TSpectrumItem* item);
  void ListView1DblClick();

  TMainForm& FMainForm;
  bool FNumberMoved = false;
};
