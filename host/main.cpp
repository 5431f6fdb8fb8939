// The workbench program: splash window, plug-in discovery, main window.

#include "Application.h"
#include "DllSup.h"
#include "Main.h"
#include "Splash.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

namespace {

// The options and arguments of tesk; every argument but the options is a file
// to open, in order, and "--" ends the options.
void DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription("Tesk: a workbench for digital image processing and image restoration.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("files", "Image files to open (GSI, BMP, TIFF, JPEG).", "[files...]");
}

// Whether the command line asks only for the help or the version text, which
// must answer without a display (over SSH, on a console). Qt's own options
// such as "-platform" are unknown here; they do not hide a request for text.
bool AsksForTextOnly(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  parser.parse(arguments);
  return parser.isSet("help") || parser.isSet("help-all") || parser.isSet("version");
}

// Prints the help or version text through Qt's parser, with an application
// object that needs no window system, and ends the program with status 0.
// Other arguments are not judged here: they wait for a run with a window.
int AnswerWithText(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  if (parser.parse(QCoreApplication::arguments()) && parser.isSet("help-all")) parser.process(application);
  if (parser.isSet("version")) parser.showVersion();
  parser.showHelp(0);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName("tesk");
  QCoreApplication::setApplicationVersion(VersionText());
  if (AsksForTextOnly(argc, argv)) return AnswerWithText(argc, argv);

  TApplication application(argc, argv);
  QCommandLineParser parser;
  DescribeCommandLine(parser);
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
