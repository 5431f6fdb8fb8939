// The colour channel commands: split a colour window into gray ones, take its
// luminosity, swap its blue and red, and merge gray windows into a colour one.

#include "ChanelWindow.h"
#include "Childwin.h"
#include "Main.h"

#include "imaging/RGBChan.h"

#include <QApplication>
#include <QStyle>

namespace {

// The active window's picture when it is a colour one.
TMDIChild* ColourWindow(TMainForm& main) {
  TMDIChild* child = main.ActiveChild();
  // Only 24-bit windows count; for any other, or with no active window, each command using this
  // returns without doing anything.
  return child != nullptr && child->GetPixelFormat() == pf24bit ? child : nullptr;
}

// A new, unsaved window named as the channel commands name their results.
void NewChannelWindow(TMainForm& main, const TBigBitmap& image, const TChannelWindow& window) {
  main.NewImageWindow(image, QString::fromStdString(window.Caption), false, window.Comment);
}

}  // namespace

// Builds on ToolBar1, so the tool bar must exist before this runs.
void TMainForm::CreateChannelButtons() {
  SplitLuminosity = new QMenu(this);
  SplitLuminosity->setObjectName("SplitLuminosity");
  SplitLuminosity->addAction("Split To Color Channels", this, &TMainForm::SplitChannelsClick);
  SplitLuminosity->addAction("Get Luminosity Channel", this, &TMainForm::LuminosityChannelClick);
  SplitLuminosity->addAction("Swap Blue/Red Channels", this, &TMainForm::SwapChannelsClick);
  ToolButton4 = new QToolButton(ToolBar1);
  ToolButton4->setObjectName("ToolButton4");
  ToolButton4->setText("Spleet Channels");
  ToolButton4->setToolTip("Slit/Get Y Channel");
  ToolButton4->setStatusTip("Slit/Get Y Channel");
  ToolButton4->setMenu(SplitLuminosity);
  // With MenuButtonPopup, the button's main part runs SplitChannelsClick and its arrow opens the
  // SplitLuminosity menu.
  ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
  connect(ToolButton4, &QToolButton::clicked, this, &TMainForm::SplitChannelsClick);
  ToolBar1->addWidget(ToolButton4);
  ToolButton5 = new QToolButton(ToolBar1);
  ToolButton5->setObjectName("ToolButton5");
  ToolButton5->setText("Merge Channels");
  ToolButton5->setStatusTip("Merge Channels");
  connect(ToolButton5, &QToolButton::clicked, this, &TMainForm::MergeChannelsClick);
  ToolBar1->addWidget(ToolButton5);
}

void TMainForm::SplitChannelsClick() {
  TMDIChild* child = ColourWindow(*this);
  if (child == nullptr) return;
  // The picture and its black channel are copied up front, so the new windows never depend on the
  // source window's bitmaps.
  const std::unique_ptr<TBigBitmap> source = CopyOfImage(child->Image());
  const std::unique_ptr<TBigBitmap> black = child->BlackChannel ? CopyOfImage(*child->BlackChannel) : nullptr;
  // The name list is asked for with the black channel in mind; windows[3] is read only when a
  // black channel exists.
  const std::vector<TChannelWindow> windows = SplitChannelWindows(child->BaseCaption.toStdString(), black != nullptr);
  for (int i = 0; i < 3; ++i) {
    TBigBitmap channel;
    // The channel index runs backwards: i = 0 takes channel 2 into windows[0], i = 1 takes channel
    // 1, and i = 2 takes channel 0.
    ExtractChannel(*source, channel, 2 - i);
    NewChannelWindow(*this, channel, windows[i]);
  }
  if (black) NewChannelWindow(*this, *black, windows[3]);
  // The commands depend on how many windows there are, so they are refreshed after the new windows
  // arrive.
  UpdateMenuItems();
}

void TMainForm::LuminosityChannelClick() {
  TMDIChild* child = ColourWindow(*this);
  if (child == nullptr) return;
  const std::string title = child->BaseCaption.toStdString();
  // Held by reference count: the window may close while events run.
  const std::unique_ptr<TBigBitmap> source = CopyOfImage(child->Image());
  TBigBitmap luminosity;
  ShowProgress(100);
  // The callback gets `this` back through its void* argument and moves the bar one step each time;
  // it always returns false.
  LuminosityImage(*source, luminosity,
                  [](void* main) {
                    static_cast<TMainForm*>(main)->StepProgress();
                    return false;
                  },
                  this);
  HideProgress();
  ProgressBar1->lower();
  NewChannelWindow(*this, luminosity, LuminosityChannelWindow(title));
}

void TMainForm::SwapChannelsClick() {
  // Any active window is accepted here; a picture that is not 24-bit goes into the new window
  // unchanged.
  TMDIChild* child = ActiveChild();
  if (child == nullptr) return;
  const std::string title = child->BaseCaption.toStdString();
  const std::unique_ptr<TBigBitmap> copy = CopyOfImage(child->Image());
  if (copy->GetPixelFormat() == pf24bit) {
    // The progress display is attached only for the swap and cleared afterwards, so the copy in
    // the new window no longer reports to it.
    copy->OnProgress = ProgressEvent();
    SwapRBColorChannels(*copy);
    copy->OnProgress = nullptr;
  }
  NewChannelWindow(*this, *copy, SwappedChannelsWindow(title));
}

void TMainForm::MergeChannelsClick() {
  // The lists run from the back-most window to the active one.
  std::vector<TChanel::TChoice> choices;
  const std::vector<TMDIChild*> windows = ImageWindows();
  // Walking the list in reverse puts the back-most window first; only 8-bit windows are offered,
  // each as a copy.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->GetPixelFormat() == pf8bit) choices.push_back({(*it)->BaseCaption, CopyOfImage((*it)->Image())});
  TChanel dialog(this, std::move(choices));
  if (dialog.exec() != QDialog::Accepted || dialog.Merged() == nullptr) return;
  const TChannelWindow window = MergedChannelsWindow(dialog.Cmyk());
  // A CMYK result goes through NewCmykWindow with the dialog's black plane; any other result goes
  // through NewChannelWindow.
  if (dialog.Cmyk())
    NewCmykWindow(*dialog.Merged(), dialog.BlackPlane(), QString::fromStdString(window.Caption), window.Comment);
  else
    NewChannelWindow(*this, *dialog.Merged(), window);
}
