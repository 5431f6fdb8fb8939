// The workbench program: splash window, plug-in discovery, main window.

#include "DllSup.h"
#include "Main.h"
#include "Splash.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QString appDir = QCoreApplication::applicationDirPath();
  if (!appDir.endsWith('/')) appDir += '/';

  auto splash = std::make_unique<TSplashForm>();
  splash->show();
  QCoreApplication::processEvents();
  LoadPlugIns(appDir.toStdString(),
              [&splash](const std::string& text) { splash->SetStatus(QString::fromStdString(text)); });
  splash->repaint();

  QApplication::setApplicationName(SProjectTitle);
  TMainForm mainForm(appDir);
  QStringList files = QCoreApplication::arguments();
  files.removeFirst();
  mainForm.setProperty("CommandLineFiles", files);
  mainForm.show();
  splash.reset();
  return QApplication::exec();
}
