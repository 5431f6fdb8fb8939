// The workbench program: splash window, plug-in discovery, main window.

#include "Application.h"
#include "DllSup.h"
#include "Main.h"
#include "Splash.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  QApplication::setApplicationName("tesk");
  QApplication::setApplicationVersion(VersionText());
  // Every argument but the options is a file to open, in order; "--" ends the options.
  QCommandLineParser parser;
  parser.setApplicationDescription("Tesk: a workbench for digital image processing and image restoration.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("files", "Image files to open (GSI, BMP, TIFF, JPEG).", "[files...]");
  parser.process(application);

  // The folder of the program's real file (links resolved): modules/ and help/ are there.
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
  mainForm.setProperty("CommandLineFiles", parser.positionalArguments());
  mainForm.show();
  splash.reset();
  return QApplication::exec();
}
