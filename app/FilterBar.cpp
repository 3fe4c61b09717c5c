/*
 * Builds the filter bar's widgets and turns their state into a TFilterSettings. The text, the
 * switches and the severity stay in their widgets, while the column conditions live in a vector
 * from which the row of chips is rebuilt after each change. A change only emits SettingsChanged;
 * the receiver fetches the state with Settings() and hands its results back through ShowCounts and
 * ShowError.
 */
#include "FilterBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "IdSyslogVocabulary.h"
#include "PlainToolTip.h"
#include "SyslogListModel.h"

namespace {

const QString kAllSeverities = QStringLiteral("Alle");
// Values longer than this show cut, whole in the tooltip.
constexpr qsizetype kShownValueLength = 24;

// "Hostname = alpha" for a kept value, "Hostname ≠ alpha" for a hidden one;
// not whole: cut, on one line, and with "&" as a button shows it.
QString ConditionText(const TColumnCondition& condition, bool whole) {
  QString value = condition.Value;
  if (!whole) {
    // A value of 30 characters becomes its first 23 and the ellipsis, 24 in all; one of exactly 24
    // stays whole.
    if (value.size() > kShownValueLength) value = value.left(kShownValueLength - 1) + QChar(u'…');
    for (QChar& c : value) {
      if (c.category() == QChar::Other_Control) c = QChar(u' ');
    }
    // Done after the cut, so that a doubled "&" is neither split nor counted in the length.
    value.replace(QChar(u'&'), QStringLiteral("&&"));
  }
  // The column is not checked here: AddCondition has already turned away any outside the list's
  // range.
  const auto caption = TSyslogListModel::Captions[static_cast<std::size_t>(condition.Column)];
  return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())) +
         (condition.Keep ? QStringLiteral(" = ") : QStringLiteral(" ≠ ")) + value;
}

// A reddish field that keeps its text readable in light and dark palettes.
QPalette ErrorPalette(QPalette palette) {
  // Judged by the lightness of the field's background, which runs from 0 to 255.
  const bool dark = palette.color(QPalette::Base).lightness() < 128;
  palette.setColor(QPalette::Base, dark ? QColor(0x5C, 0x10, 0x10) : QColor(0xFF, 0xD7, 0xD7));
  palette.setColor(QPalette::Text, dark ? QColor(Qt::white) : QColor(Qt::black));
  return palette;
}

}  // namespace

TFilterBar::TFilterBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FilterBar"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(2, 2, 2, 2);
  rows->addLayout(layout);
  ConditionsRow = new QWidget(this);
  ConditionsRow->setObjectName(QStringLiteral("ConditionsRow"));
  ConditionsRow->hide();
  rows->addWidget(ConditionsRow);

  SearchField = new QLineEdit(this);
  SearchField->setObjectName(QStringLiteral("SearchField"));
  SearchField->setPlaceholderText(QStringLiteral("Suchen in allen Spalten"));
  SearchField->setAccessibleName(QStringLiteral("Suchen in allen Spalten"));
  SearchField->setClearButtonEnabled(true);
  SearchField->setMinimumWidth(SearchField->fontMetrics().averageCharWidth() * 12);
  layout->addWidget(SearchField, 1);

  RegularExpressionBox = new QCheckBox(QStringLiteral("Regulärer Ausdruck"), this);
  RegularExpressionBox->setObjectName(QStringLiteral("RegularExpressionBox"));
  layout->addWidget(RegularExpressionBox);
  InvertBox = new QCheckBox(QStringLiteral("Nicht enthaltend"), this);
  InvertBox->setObjectName(QStringLiteral("InvertBox"));
  layout->addWidget(InvertBox);

  SeverityLabel = new QLabel(QStringLiteral("Mindestens:"), this);
  SeverityBox = new QComboBox(this);
  SeverityBox->setObjectName(QStringLiteral("SeverityBox"));
  SeverityBox->setAccessibleName(QStringLiteral("Mindestens"));
  // Each entry carries its code as item data, so Settings() does not depend on the order of the
  // entries.
  for (int code = slEmergency; code <= slDebug; ++code) {
    SeverityBox->addItem(QString::fromLatin1(SeverityText(static_cast<TIdSyslogSeverity>(code))),
                         code);
  }
  // The code -1 stands for no minimum: Settings() then leaves MinSeverity as it was constructed.
  SeverityBox->addItem(kAllSeverities, -1);
  SeverityBox->setCurrentIndex(SeverityBox->count() - 1);
  // Sized to a short text: the long severity texts show in full in its list,
  // and the bar must not make the window wider than its own default.
  SeverityBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  SeverityBox->setMinimumContentsLength(8);
  SeverityLabel->setBuddy(SeverityBox);
  layout->addWidget(SeverityLabel);
  layout->addWidget(SeverityBox);

  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  CountLabel->setTextFormat(Qt::PlainText);
  // The accessible name stays the text, so a screen reader reads the count.
  CountLabel->setAccessibleDescription(QStringLiteral("Angezeigte Meldungen"));
  layout->addWidget(CountLabel);

  ErrorLabel = new QLabel(this);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  ErrorLabel->setTextFormat(Qt::PlainText);
  ErrorLabel->setAccessibleDescription(QStringLiteral("Fehler im Ausdruck"));
  ErrorLabel->hide();
  layout->addWidget(ErrorLabel);

  CloseButton = new QToolButton(this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  CloseButton->setAutoRaise(true);
  CloseButton->setToolTip(QStringLiteral("Filter schließen (Esc)"));
  CloseButton->setAccessibleName(QStringLiteral("Filter schließen"));
  layout->addWidget(CloseButton);

  // Connected only after the severity entry is preselected, so building the bar reports no change.
  connect(SearchField, &QLineEdit::textChanged, this, &TFilterBar::SettingsChanged);
  connect(RegularExpressionBox, &QCheckBox::toggled, this, &TFilterBar::SettingsChanged);
  connect(InvertBox, &QCheckBox::toggled, this, &TFilterBar::SettingsChanged);
  connect(SeverityBox, &QComboBox::currentIndexChanged, this, &TFilterBar::SettingsChanged);
  connect(CloseButton, &QToolButton::clicked, this, &TFilterBar::Close);
  // Hidden explicitly, as a child widget would otherwise appear together with its parent.
  hide();
}

TFilterSettings TFilterBar::Settings() const {
  TFilterSettings settings;
  settings.Text = SearchField->text();
  settings.RegularExpression = RegularExpressionBox->isChecked();
  settings.Invert = InvertBox->isChecked();
  const int code = SeverityBox->currentData().toInt();
  if (code >= 0) settings.MinSeverity = static_cast<TIdSyslogSeverity>(code);
  settings.Conditions = conditions_;
  return settings;
}

void TFilterBar::AddCondition(const TColumnCondition& condition) {
  if (condition.Column < 0 || condition.Column >= TSyslogListModel::ColumnCount) return;
  if (std::find(conditions_.begin(), conditions_.end(), condition) != conditions_.end()) return;
  // Keeping and hiding the same value in one column contradict each other, so adding "= alpha"
  // drops "≠ alpha" and goes to the end of the row.
  TColumnCondition opposite = condition;
  opposite.Keep = !condition.Keep;
  std::erase(conditions_, opposite);
  conditions_.push_back(condition);
  ShowConditions();
  // While the bar is hidden the condition is only stored; TListFilterControl then shows the bar
  // and applies the filter itself, once.
  if (isVisible()) emit SettingsChanged();
}

void TFilterBar::RemoveCondition(std::size_t index) {
  if (index >= conditions_.size()) return;
  conditions_.erase(conditions_.begin() + static_cast<std::ptrdiff_t>(index));
  ShowConditions();
  emit SettingsChanged();
  // The focus was on the button just removed.
  if (isVisible()) SearchField->setFocus(Qt::OtherFocusReason);
}

void TFilterBar::ShowConditions() {
  // A widget accepts a new layout only when it has none. Deleting the old one leaves its widgets
  // alive, so the chips are removed separately below.
  delete ConditionsRow->layout();
  for (QWidget* chip : ConditionsRow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Later, as a click on a chip's own button may be what removes it.
    chip->hide();
    // Until the event loop deletes it, the chip remains a child of the row. A second rebuild
    // before then finds it again, which does no harm, as deleteLater may be called repeatedly.
    chip->deleteLater();
  }
  auto* layout = new QHBoxLayout(ConditionsRow);
  layout->setContentsMargins(2, 0, 2, 2);
  for (std::size_t i = 0; i < conditions_.size(); ++i) {
    const QString whole = ConditionText(conditions_[i], true);
    auto* chip = new QToolButton(ConditionsRow);
    chip->setObjectName(QStringLiteral("RemoveConditionButton"));
    chip->setText(ConditionText(conditions_[i], false));
    chip->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Puts the close icon to the right of the text.
    chip->setLayoutDirection(Qt::RightToLeft);
    chip->setToolTip(PlainToolTip(QStringLiteral("Bedingung entfernen: ") + whole));
    chip->setAccessibleName(QStringLiteral("Bedingung entfernen: ") + whole);
    // The index is captured by value and fits conditions_ only until the vector next changes.
    // Whatever changes the vector must therefore call ShowConditions, or a chip would remove the
    // wrong condition.
    connect(chip, &QToolButton::clicked, this, [this, i] { RemoveCondition(i); });
    layout->addWidget(chip);
    // A widget added to a shown one would show only later.
    chip->show();
  }
  layout->addStretch(1);
  ConditionsRow->setVisible(!conditions_.empty());
}

void TFilterBar::ShowCounts(std::size_t shown, std::size_t held, bool testing, double testedShare) {
  QString text = QStringLiteral("%1 von %2 Meldungen").arg(shown).arg(held);
  if (testing) {
    // Rounded down, so that a share of 0.996 reads 99 % and 100 % does not appear before the share
    // reaches 1.
    text += QStringLiteral(", %1 % geprüft").arg(std::floor(testedShare * 100.0));
  }
  if (CountLabel->text() != text) CountLabel->setText(text);
}

void TFilterBar::ShowError(const QString& error) {
  const bool invalid = !error.isEmpty();
  // Starts from the bar's palette, not the field's own, so the red of an earlier error is not
  // carried over and clearing the error restores the normal colours.
  SearchField->setPalette(invalid ? ErrorPalette(palette()) : palette());
  const QString text = invalid ? QStringLiteral("Ungültiger Ausdruck: ") + error : QString();
  SearchField->setToolTip(text);
  SearchField->setAccessibleDescription(text);
  ErrorLabel->setText(text);
  ErrorLabel->setVisible(invalid);
}

void TFilterBar::Open() {
  show();
  SearchField->setFocus(Qt::ShortcutFocusReason);
  SearchField->selectAll();
}

void TFilterBar::keyPressEvent(QKeyEvent* event) {
  // A key arrives here once the focused child has ignored it, so Escape works from the search
  // field too. With a modifier held it is passed on.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFilterBar::Close() {
  // Hidden before the signal, because TListFilterControl::Apply asks isVisible() to choose between
  // a filter and none. The conditions are kept and apply again at the next opening.
  hide();
  emit Closed();
}
