/*
 * Shows a frameless, always-on-top splash window centred on the primary screen, with a painted
 * title picture above a sunken status line. SetStatus updates that line while startup work keeps
 * the event loop busy.
 */
#include "Splash.h"

#include "Version.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The splash picture: the program's title over a gray ramp, drawn here so the
// program needs no picture file.
QPixmap SplashPicture(const QSize& size) {
  QPixmap picture(size);
  QPainter painter(&picture);
  QLinearGradient ramp(0, 0, size.width(), size.height());
  ramp.setColorAt(0, QColor(16, 16, 16));
  ramp.setColorAt(1, QColor(200, 200, 200));
  painter.fillRect(picture.rect(), ramp);
  QFont font = painter.font();
  font.setPointSize(28);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString(SProjectTitle) + "\n" + VersionText());
  return picture;
}

}  // namespace

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashForm");
  // The 518 by 263 size leaves 23 pixels under the 240-pixel picture for the status line.
  setFixedSize(518, 263);
  Image1 = new QLabel(this);
  Image1->setAlignment(Qt::AlignCenter);
  StaticText1 = new QLabel(this);
  StaticText1->setAlignment(Qt::AlignCenter);
  StaticText1->setFrameShape(QFrame::Panel);
  StaticText1->setFrameShadow(QFrame::Sunken);
  QFont font = StaticText1->font();
  font.setPixelSize(13);
  StaticText1->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Image1, 1);
  layout->addWidget(StaticText1);
  Image1->setPixmap(SplashPicture(QSize(518, 240)));
  // Without a primary screen the window stays where it was placed.
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TSplashForm::SetStatus(const QString& text) {
  StaticText1->setText(text);
  // repaint draws at once, and processEvents skips user input so clicks cannot interrupt startup
  // while the status shows.
  StaticText1->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
