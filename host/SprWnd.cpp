/*
 * Builds the docked image list: a tree of TSpectrumItem rows above a magnifier panel that starts
 * hidden, both in a vertical splitter. AddEntry creates the rows, and each row owns its image.
 * Close1Click and ExitQuery both ask AskSave about entries whose image has Saved == 0, and both
 * save through the main window's dialog. Event filters on the list, its viewport and the panel
 * send F2, mouse moves, mouse releases and resizes on to caption editing, the status read-out,
 * menu updates and the magnifier's square geometry. The main window is held by reference, so it
 * must outlive this widget.
 */
#include "SprWnd.h"

#include "Main.h"
#include "QtMenuItem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

// A static std::function, so a test can replace the question dialog before any close or exit query
// runs.
std::function<TSaveAnswer(QWidget*, const QString&, bool)> TSpectrums::AskSave = &AskSaveQuestion;

TSpectrums::TSpectrums(TMainForm& mainForm) : QWidget(&mainForm), FMainForm(mainForm) {
  setObjectName("Spectrums");
  setWindowTitle("Spectrums");
  Splitter2 = new QSplitter(Qt::Vertical, this);
  ListView1 = new QTreeWidget(Splitter2);
  ListView1->setObjectName("ListView1");
  ListView1->setColumnCount(4);
  ListView1->setHeaderLabels({"Name", "Size", "Comment", ""});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setDragEnabled(true);
  ListView1->setMouseTracking(true);
  ListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Key presses arrive at the list itself, while mouse moves and releases arrive at its viewport,
  // so eventFilter needs both.
  ListView1->installEventFilter(this);
  ListView1->viewport()->installEventFilter(this);

  Panel1 = new QWidget(Splitter2);
  Panel1->setObjectName("Panel1");
  zoomImage = new QLabel(Panel1);
  zoomImage->setObjectName("zoomImage");
  zoomImage->setScaledContents(true);
  zoomImage->setFrameShape(QFrame::Box);
  Panel1->installEventFilter(this);
  Panel1->hide();
  // Extra height goes to the list (splitter index 0) rather than to the magnifier panel.
  Splitter2->setStretchFactor(0, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Splitter2);

  PopupMenu1 = new QMenu(this);
  Close1 = PopupMenu1->addAction("Close...", this, &TSpectrums::Close1Click);
  Close1->setObjectName("Close1");
  Saveas1 = PopupMenu1->addAction("Save as...", &mainForm, &TMainForm::FileSaveAsItemClick);
  Saveas1->setObjectName("Saveas1");
  connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Counted at popup time, so "Save as" is enabled only for exactly one selected entry and
    // "Close" for one or more.
    const size_t selected = SelectedIndices().size();
    Saveas1->setEnabled(selected == 1);
    Close1->setEnabled(selected >= 1);
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at));
  });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
  connect(ListView1, &QTreeWidget::itemClicked, this, [this] { UpdateStatus(); });
  connect(ListView1, &QTreeWidget::itemSelectionChanged, &mainForm, &TMainForm::UpdateMenuItems);
}

TSpectrums::~TSpectrums() = default;

int TSpectrums::Count() const { return ListView1->topLevelItemCount(); }

TSpectrumItem* TSpectrums::Item(int index) const {
  return static_cast<TSpectrumItem*>(ListView1->topLevelItem(index));
}

int TSpectrums::IndexOf(const TSpectrumItem* item) const {
  return ListView1->indexOfTopLevelItem(const_cast<TSpectrumItem*>(item));
}

std::vector<int> TSpectrums::SelectedIndices() const {
  std::vector<int> indices;
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->isSelected()) indices.push_back(i);
  return indices;
}

TSpectrumItem* TSpectrums::FocusedItem() const { return static_cast<TSpectrumItem*>(ListView1->currentItem()); }

void TSpectrums::AddEntry(TListEntry entry) {
  auto* item = new TSpectrumItem;
  item->setText(0, QString::fromStdString(entry.Caption));
  // At most three sub-items fill columns 1 to 3; any further ones are dropped.
  for (size_t i = 0; i < entry.SubItems.size() && i < 3; ++i)
    item->setText(static_cast<int>(i) + 1, QString::fromStdString(entry.SubItems[i]));
  static const QStyle::StandardPixmap Icons[] = {QStyle::SP_FileIcon, QStyle::SP_ArrowLeft, QStyle::SP_ArrowRight};
  // Out-of-range indices are clamped: -1 gets the file icon and 5 gets the right arrow.
  item->setIcon(0, style()->standardIcon(Icons[std::clamp(entry.ImageIndex, 0, 2)]));
  // The item takes over the image, so the moved-from entry holds none afterwards.
  item->Image = std::move(entry.Image);
  // Only F2 starts editing a caption (the list has no edit triggers).
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  ListView1->addTopLevelItem(item);
}

void TSpectrums::ShowEntryNumberFirst() {
  // The flag makes the move happen only once, so a later call does not undo columns the user has
  // rearranged.
  if (FNumberMoved) return;
  FNumberMoved = true;
  ListView1->header()->moveSection(ListView1->header()->visualIndex(3), 0);
  ListView1->viewport()->update();
}

// Reads the header's actual visual order rather than FNumberMoved, so it also reflects a column
// the user dragged.
bool TSpectrums::EntryNumberFirst() const { return ListView1->header()->visualIndex(3) == 0; }

QString TSpectrums::QuestionText(const TSpectrumItem* item, bool plural) const {
  // For example, plural gives "You have unsaved spectrums. " followed by the caption, a newline
  // and "Save them?".
  return QString(plural ? SUnsavedSpectrums : SUnsavedSpectrum) + item->text(0) + "\n" + SSaveThem;
}

void TSpectrums::DeleteEntry(TSpectrumItem* item) {
  // Deleting a QTreeWidgetItem takes it out of its tree, and its unique_ptr frees the image.
  delete item;
  ListView1->viewport()->update();
}

bool TSpectrums::SaveEntry(TSpectrumItem* item) {
  const QString newTitle = FMainForm.SaveFile(*item->Image, item->text(0), std::string());
  // An empty title means nothing was saved; the item keeps its caption and stays unsaved.
  if (newTitle.isEmpty()) return false;
  item->setText(0, newTitle);
  item->Image->Saved = 1;
  FMainForm.SaveSettings();  // the folder of the saved file
  return true;
}

void TSpectrums::Close1Click() {
  for (;;) {
    // The selection is re-read on every pass, because deleting an entry shifts the indices. Only
    // the first selected entry is handled each time, and the loop ends once no selection is left.
    const std::vector<int> selected = SelectedIndices();
    if (selected.empty()) break;
    TSpectrumItem* item = Item(selected.front());
    if (item->Image->Saved == 0) {
      // Plural counts every selected entry, saved or not.
      const bool plural = selected.size() >= 2;
      switch (AskSave(this, QuestionText(item, plural), plural)) {
        case saCancel:
          FMainForm.UpdateMenuItems();
          return;
        case saYes:
          // The entry is still selected and unsaved, so the next pass asks about it again.
          if (!SaveEntry(item)) continue;  // asked about again
          break;
        case saNo:
          break;
        case saNoToAll:
          // Marking the rest as saved makes the following passes delete them without asking.
          for (int index : selected) Item(index)->Image->Saved = 1;
          break;
      }
    }
    DeleteEntry(item);
  }
  FMainForm.UpdateMenuItems();
}

bool TSpectrums::ExitQuery() {
  if (Count() == 0) return true;
  // The list is brought into view before any question is asked about its entries.
  FMainForm.ShowListWindow();
  // The entries answered so far count as gone, as they would be once closed.
  int answered = 0;
  // Walks from the last entry to the first; nothing is removed, so the indices stay valid.
  for (int index = Count() - 1; index >= 0; --index) {
    TSpectrumItem* item = Item(index);
    if (item->Image->Saved != 0) continue;
    // Saved entries still count toward the total. With three unsaved entries the questions come as
    // plural (3 − 0), plural (3 − 1) and singular (3 − 2).
    const bool plural = Count() - answered >= 2;
    ++answered;
    switch (AskSave(this, QuestionText(item, plural), plural)) {
      case saCancel:
        return false;
      case saYes:
        // A cancelled or failed save stops closing, so nothing unsaved is lost.
        if (!SaveEntry(item)) return false;
        break;
      case saNo:
        break;
      case saNoToAll:
        // Accepts the exit at once without asking about the entries that remain.
        return true;
    }
  }
  return true;
}

void TSpectrums::UpdateStatus() {
  TSpectrumItem* item = FocusedItem();
  if (item == nullptr) return;
  // %3d pads each number to three places, as in "X: 640   Y:  48".
  FMainForm.ShowStatus(1, QString::asprintf("X: %3d   Y: %3d", item->Image->GetWidth(), item->Image->GetHeight()));
  // The saved state and the comment follow in the main window's read-out.
  FMainForm.SetStatusSource(true);
}

void TSpectrums::ListView1DblClick() {
  if (FocusedItem() == nullptr) return;
  // The first plug-in whose menu caption matches is triggered; nothing happens without a focused
  // entry or a matching plug-in.
  for (TPlugInEntry& entry : PlugIns) {
    auto* menuItem = dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem);
    if (menuItem != nullptr && menuItem->GetCaption() == "Spectral Editor...") {
      menuItem->Action()->trigger();
      return;
    }
  }
}

void TSpectrums::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F2) {
    const std::vector<int> selected = SelectedIndices();
    if (!selected.empty()) {
      // Edits the caption of the first selected entry, which need not be the focused one.
      ListView1->editItem(Item(selected.front()), 0);
    }
    // F2 is not passed to the base class, even when nothing is selected.
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TSpectrums::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel1 && event->type() == QEvent::Resize) Panel1Resize();
  // Moving over the list refreshes its read-out once a click made the read-out follow the list.
  if (watched == ListView1->viewport() && event->type() == QEvent::MouseMove && FMainForm.StatusFromList())
    UpdateStatus();
  if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease) FMainForm.UpdateMenuItems();
  if (watched == ListView1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
    // F2 aimed at the list is handled here and consumed, so the tree's own key handling never sees
    // it.
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TSpectrums::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The panel's own resize is also caught in eventFilter; this call covers the whole widget
  // changing size.
  Panel1Resize();
}

void TSpectrums::Panel1Resize() {
  // For example, a 300×200 panel gives a 200×200 magnifier at its top-left corner.
  const int side = std::min(Panel1->width(), Panel1->height());
  zoomImage->setGeometry(0, 0, side, side);
}

bool TSpectrums::ZoomPanelVisible() const { return !Panel1->isHidden(); }

int TSpectrums::ZoomViewSide() const {
  return Panel1->width() < Panel1->height() ? zoomImage->width() : zoomImage->height();
}

QSize TSpectrums::ZoomViewSize() const { return zoomImage->size(); }

void TSpectrums::ShowZoomView(const QImage& picture) { zoomImage->setPixmap(QPixmap::fromImage(picture)); }

void TSpectrums::ClearSelection() {
  ListView1->clearSelection();
  ListView1->viewport()->update();
}

void TSpectrums::SetZoomPanelVisible(bool visible) {
  Panel1->setVisible(visible);
  if (visible) {
    const int total = Splitter2->height();
    // The panel gets the smaller of half the splitter's height and the widget's width, and the
    // list gets the rest. A height of 600 and a width of 250 give 350 and 250; a height of 400 and
    // a width of 300 give 200 and 200.
    Splitter2->setSizes({total - std::min(total / 2, width()), std::min(total / 2, width())});
  }
}
