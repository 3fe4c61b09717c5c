#pragma once

#include <QWidget>
#include <cstddef>
#include <vector>

#include "RowFilter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar above the message list in which the user sets a filter: text,
// regular expression, inversion and minimum severity, with the count of the
// rows shown and a close button; below them, while there are any, the column
// conditions, each with a button that removes it. Escape closes it too.
// Hidden at start. Main thread only.
class TFilterBar : public QWidget {
  Q_OBJECT

 public:
  explicit TFilterBar(QWidget* parent = nullptr);

  TFilterSettings Settings() const;
  // Shows "N von M Meldungen", with the share tested while a filter runs.
  void ShowCounts(std::size_t shown, std::size_t held, bool testing, double testedShare);
  // Marks the search field and says why the expression is invalid; an empty
  // text clears the mark.
  void ShowError(const QString& error);
  // Shows the bar and puts the cursor in the search field, its text selected.
  void Open();
  // Adds the condition, unless the bar holds it already or its column is
  // none of the list's; one for the same value of the same column the other
  // way round gives way to it. Reports a change only while the bar is shown.
  void AddCondition(const TColumnCondition& condition);
  const std::vector<TColumnCondition>& Conditions() const { return conditions_; }

  QLineEdit* SearchField = nullptr;
  QCheckBox* RegularExpressionBox = nullptr;
  QCheckBox* InvertBox = nullptr;
  QLabel* SeverityLabel = nullptr;
  QComboBox* SeverityBox = nullptr;
  QLabel* CountLabel = nullptr;
  QLabel* ErrorLabel = nullptr;
  QToolButton* CloseButton = nullptr;
  // Holds the conditions; hidden while there are none.
  QWidget* ConditionsRow = nullptr;

 signals:
  void SettingsChanged();
  // The bar was closed by its button or Escape; it is hidden already.
  void Closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Close();
  void RemoveCondition(std::size_t index);
  // Makes the conditions' row anew from conditions_.
  void ShowConditions();

  std::vector<TColumnCondition> conditions_;
};
