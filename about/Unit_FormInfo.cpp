#include "Unit_FormInfo.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "FormFont.h"
#include "vUrlLabel.h"

const char* const kMakerWebPage = "https://www.example.com/";

namespace {

// The notice: an empty first paragraph, an empty line, then the credit.
const char* const kNotice =
    "\r\n\r\nDie Anwendung wurde mit Komponenten des Qt-OpenSource Projects entwickelt "
    "(https://www.qt.io).";

// Designed as an outer frame of 347 x 294 at (298, 171); the client area below
// a 19-pixel title bar inside 4-pixel sizeable borders.
constexpr int kLeft = 298;
constexpr int kTop = 171;
constexpr int kClientWidth = 347 - 2 * 4;
constexpr int kClientHeight = 294 - 2 * 4 - 19;

}  // namespace

TFormInfo::TFormInfo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormInfo"));
  setWindowTitle(QStringLiteral("About"));
  QPalette colours = palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Window, colours.color(group, QPalette::Button));
  }
  setPalette(colours);  // the face colour of buttons as background
  setFont(FormFont(11));
  CreateComponents();
  resize(kClientWidth, kClientHeight);
  move(kLeft, kTop);  // at its designed place, not centred over the owner
}

void TFormInfo::CreateComponents() {
  Label2 =
      CreateLabel("Label2", QStringLiteral("Venkaro's Syslog-Server Demo"), QRect(44, 12, 217, 16));
  QFont title = FormFont(13);
  title.setBold(true);
  Label2->setFont(title);
  Label2->adjustSize();

  Label3 =
      CreateLabel("Label3", QStringLiteral("Weiterentwicklungen unter:"), QRect(12, 40, 130, 13));

  vUrlLabel1 = new TvUrlLabel(this);
  vUrlLabel1->setObjectName(QStringLiteral("vUrlLabel1"));
  vUrlLabel1->setText(QString::fromLatin1(kMakerWebPage));
  vUrlLabel1->SetURL(QString::fromLatin1(kMakerWebPage));
  QFont link = FormFont(11);
  link.setBold(true);
  link.setUnderline(true);
  vUrlLabel1->setFont(link);
  // The designed click area, no lower than the text of the font in use.
  vUrlLabel1->setGeometry(8, 60, 317, std::max(13, vUrlLabel1->sizeHint().height()));

  Label1 = CreateLabel("Label1", QString::fromLatin1(kNotice), QRect(8, 88, 312, 91));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Wraps at its width and grows downwards.
  Label1->resize(312, Label1->heightForWidth(312));

  B_Close = new QPushButton(QString::fromUtf8("Sch&ließen"), this);
  B_Close->setObjectName(QStringLiteral("B_Close"));
  B_Close->setGeometry(132, 224, 75, 25);
  B_Close->setFocus();  // first in tab order
  connect(B_Close, &QPushButton::clicked, this, &TFormInfo::B_CloseClick);
}

QLabel* TFormInfo::CreateLabel(const char* name, const QString& caption, const QRect& designed) {
  auto* label = new QLabel(caption, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(designed);
  label->adjustSize();  // labels size themselves to their text
  return label;
}

void TFormInfo::B_CloseClick() { close(); }
