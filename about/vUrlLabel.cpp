/*
 * Turns a left press and release into a click, and the pointer's entering and leaving into a
 * change of colour. A click ends in the opener, one function shared by all labels, which by
 * default hands the target to the desktop. The font colour is kept only in the palette, so
 * entering must save it before replacing it, and leaving puts the saved one back.
 */
#include "vUrlLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {

// Removes blanks and control characters (codes 0 to 32) from both ends.
QString TrimControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() <= 32) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 32) --end;
  return text.mid(begin, end - begin);
}

void OpenWithDesktop(const QString& target) {
  // Starts the user's browser detached; there is nothing to do with the result.
  static_cast<void>(QDesktopServices::openUrl(QUrl::fromUserInput(target)));
}

// One opener for the whole process, made at its first use.
TvUrlLabel::TUrlOpener& Opener() {
  static TvUrlLabel::TUrlOpener opener = OpenWithDesktop;
  return opener;
}

}  // namespace

TvUrlLabel::TvUrlLabel(QWidget* parent) : QLabel(parent), activeColor_(128, 0, 128) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setCursor(Qt::PointingHandCursor);
  // Draw with WindowText whatever the parent's roles, so FontColor is what shows.
  setForegroundRole(QPalette::WindowText);
  SetFontColor(QColor(0, 0, 255));
  QFont bold = font();
  bold.setBold(true);
  bold.setUnderline(true);
  setFont(bold);
}

void TvUrlLabel::SetURL(const QString& url) {
  url_ = url;
  if (text() == objectName()) setText(url);
}

QColor TvUrlLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void TvUrlLabel::SetFontColor(const QColor& color) {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, color);
  setPalette(colours);
}

void TvUrlLabel::Click() {
  // The handler runs before the address is read, so a URL it sets counts for this very click. It
  // must not delete the label, whose members are read next.
  if (onClick_) onClick_(this);
  QString target = TrimControls(url_);
  if (target.isEmpty()) target = TrimControls(text());
  if (!target.isEmpty()) Opener()(target);
}

TvUrlLabel::TUrlOpener TvUrlLabel::SetUrlOpener(TUrlOpener opener) {
  // Moving leaves the stored function in an unspecified state, so the next line assigns it in
  // either case.
  TUrlOpener previous = std::move(Opener());
  Opener() = opener ? std::move(opener) : TUrlOpener(OpenWithDesktop);
  return previous;
}

void TvUrlLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  leftPressed_ = true;
  event->accept();  // keeps the release with this label
}

void TvUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const bool clicked = leftPressed_ && rect().contains(event->position().toPoint());
  // Cleared whether or not the release hits the label, so a press counts for one click at most.
  leftPressed_ = false;
  if (clicked) Click();
}

void TvUrlLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  enterColor_ = FontColor();
  SetFontColor(activeColor_);
}

void TvUrlLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  SetFontColor(enterColor_);
}
