/*
 * Finds the filter bar's condition buttons by object name and clicks one by position, judging
 * success by the bar's own list of conditions.
 */
#include "ConditionChips.h"

#include <QTest>
#include <QToolButton>

#include "FilterBar.h"

std::vector<QToolButton*> ConditionChips(const TFilterBar& bar) {
  std::vector<QToolButton*> chips;
  for (QToolButton* chip :
       bar.ConditionsRow->findChildren<QToolButton*>(QStringLiteral("RemoveConditionButton"))) {
    if (!chip->isHidden()) chips.push_back(chip);
  }
  return chips;
}

bool RemoveConditionChip(TFilterBar& bar, std::size_t index) {
  const std::vector<QToolButton*> chips = ConditionChips(bar);
  if (index >= chips.size()) return false;
  const std::size_t before = bar.Conditions().size();
  QTest::mouseClick(chips[index], Qt::LeftButton);
  // Adding one here, not subtracting from before, avoids unsigned wrap at 0.
  return bar.Conditions().size() + 1 == before;
}
