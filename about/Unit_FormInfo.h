#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TvUrlLabel;

// The About window: the application's title, the maker's web page as a link,
// and a notice. Made fresh for every opening, shown modally, destroyed after:
//   TFormInfo info(this);
//   info.exec();
// Its components are owned by the window. Main thread only.
class TFormInfo : public QDialog {
  Q_OBJECT

 public:
  // `owner` is the window it belongs to (may be null); the About window stays
  // a separate top-level window at its designed place.
  explicit TFormInfo(QWidget* owner);

  // Closes the window, which ends its modal showing.
  void B_CloseClick();

  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  TvUrlLabel* vUrlLabel1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* B_Close = nullptr;

 private:
  void CreateComponents();
  QLabel* CreateLabel(const char* name, const QString& caption, const QRect& designed);
};

// The maker's web page, caption and address of the link.
extern const char* const kMakerWebPage;
