/*
 * Builds the About dialog as one vertical stack: the title, enlarged by six points and bold, then
 * a version line, a fixed description and an OK button.
 */
#include "About.h"

#include "Version.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  // Every widget has the dialog as its parent, so Qt deletes them with it, and the public label
  // pointers stay valid as long as the dialog exists.
  ProductName = new QLabel(SProjectTitle, this);
  QFont font = ProductName->font();
  font.setPointSize(font.pointSize() + 6);
  font.setBold(true);
  ProductName->setFont(font);
  Version = new QLabel("Version " + VersionText(), this);
  Comments = new QLabel(
      "A workbench for digital image processing and image restoration.\n"
      "Opens gray and colour images of 1, 8, 16 and 24 bits (GSI, BMP, TIFF, JPEG),\n"
      "restores blurred images by deconvolution, removes speckle and periodic noise\n"
      "and combines images. Processing methods come as plug-ins from the modules folder.",
      this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // OK accepts the dialog; closing the window rejects it.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ProductName);
  layout->addWidget(Version);
  layout->addWidget(Comments);
  layout->addWidget(buttons);
}
