#pragma once

#include <cstddef>
#include <vector>

class QToolButton;
class TFilterBar;

// The buttons of the filter bar's conditions, in the bar's order, each
// showing its condition. Those of conditions just removed are left out: they
// stay hidden until they are deleted.
std::vector<QToolButton*> ConditionChips(const TFilterBar& bar);

// Removes the bar's condition at `index` with a mouse click on its button, as
// a user does; true when the click removed a condition.
[[nodiscard]] bool RemoveConditionChip(TFilterBar& bar, std::size_t index = 0);
