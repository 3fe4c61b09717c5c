#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>

// A text label that opens an address when clicked and shows its text in
// ActiveColor while the mouse pointer is over it. Made like a label, then:
// text centred vertically, hand cursor, ActiveColor purple (128, 0, 128),
// font colour blue (0, 0, 255), font bold and underlined. Main thread only.
//
// A click (left button pressed and released over the label) first runs
// OnClick, then hands the target to the opener: URL with every leading and
// trailing character of code 32 or less removed, or, when that leaves
// nothing, the caption trimmed the same way. An empty target opens nothing.
// The opener does not wait and its result is not looked at.
class TvUrlLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString URL READ URL WRITE SetURL)
  Q_PROPERTY(QColor ActiveColor READ ActiveColor WRITE SetActiveColor)

 public:
  // An event handler; `Sender` is the label.
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  // Hands a target to the desktop's "open" operation.
  using TUrlOpener = std::function<void(const QString& target)>;

  explicit TvUrlLabel(QWidget* parent = nullptr);

  const QString& URL() const { return url_; }
  // Stores the address; the caption follows it while the caption equals the
  // label's objectName() exactly (so also while both are empty).
  void SetURL(const QString& url);

  const QColor& ActiveColor() const { return activeColor_; }
  // Takes effect at the next entering of the pointer; no repaint.
  void SetActiveColor(const QColor& color) { activeColor_ = color; }

  // The colour the text is drawn in (the palette's WindowText).
  QColor FontColor() const;
  void SetFontColor(const QColor& color);

  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

  // The click behaviour, as by the mouse.
  void Click();

  // Replaces the opener of every link label, for tests; an empty opener
  // restores the default (QDesktopServices::openUrl). Returns the one replaced.
  static TUrlOpener SetUrlOpener(TUrlOpener opener);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString url_;
  QColor enterColor_{0, 0, 0};  // the font colour at the last entering
  QColor activeColor_;
  TNotifyEvent onClick_;
  bool leftPressed_ = false;
};
