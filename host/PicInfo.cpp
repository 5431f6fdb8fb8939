/*
 * Lays out the picture-info dialog: a grid with the name and comment fields, each with its label
 * as buddy, over a row of Ok, Cancel and a help button. Ok accepts and Cancel rejects; the caller
 * reads the fields. The height is fixed at 115 and the width starts at 400.
 */
#include "PicInfo.h"

#include "Biggraphics/GSIImage.h"

#include "ui/Help.h"

#include <QGridLayout>
#include <QHBoxLayout>

TfmPictureInfo::TfmPictureInfo(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("fmPictureInfo");
  setWindowTitle("Picture Info");

  Label1 = new QLabel("Window Name:", this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Label1->setBuddy(Edit1);
  Label2 = new QLabel("Comment:", this);
  Label2->setObjectName("Label2");
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setMaxLength(GSICommentSize - 1);  // the comment's buffer keeps its terminator
  Label2->setBuddy(Edit2);

  btOk = new QPushButton("Ok", this);
  btOk->setObjectName("btOk");
  btOk->setDefault(true);
  btCancel = new QPushButton("Cancel", this);
  btCancel->setObjectName("btCancel");

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(Edit1, 0, 1);
  layout->addWidget(Label2, 1, 0);
  layout->addWidget(Edit2, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  // The help button opens the "picture-info" topic.
  buttons->addWidget(NewHelpButton(this, "picture-info"));
  layout->addLayout(buttons, 2, 0, 1, 2);
  // Only the width can be changed: the comment is one line, however long.
  setFixedHeight(115);
  resize(400, height());

  connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}
