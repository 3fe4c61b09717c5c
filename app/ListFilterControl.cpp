#include "ListFilterControl.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <memory>

#include "FilterBar.h"
#include "RowFilter.h"
#include "SyslogFilterModel.h"

TListFilterControl::TListFilterControl(TFilterBar* bar, TSyslogFilterModel* model,
                                       QAbstractItemView* view, QObject* parent)
    : QObject(parent), bar_(bar), model_(model), view_(view) {
  connect(bar_, &TFilterBar::SettingsChanged, this, &TListFilterControl::Apply);
  connect(bar_, &TFilterBar::Closed, this, [this] {
    Apply();
    view_->setFocus(Qt::OtherFocusReason);
  });
  // A reset (the limit lowered far) drops the view's selection; the row is
  // selected again if it stays.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    if (RememberSelection()) restorePending_ = true;
  });
  // A row the user chooses while the filter is still tested is not taken
  // from them when the one selected before turns up.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            if (!selected.isEmpty()) restorePending_ = false;
          });
  connect(model_, &TSyslogFilterModel::CountsChanged, this, [this] {
    RestoreSelection();
    ShowCounts();
  });
}

void TListFilterControl::Open() {
  const bool wasOpen = bar_->isVisible();
  bar_->Open();
  if (!wasOpen) Apply();
}

void TListFilterControl::AddColumnCondition(int column, const QString& value, bool keep) {
  const bool wasOpen = bar_->isVisible();
  bar_->AddCondition(TColumnCondition{column, value, keep});
  if (!wasOpen) {
    bar_->show();
    Apply();
  }
}

void TListFilterControl::Apply() {
  std::shared_ptr<TRowFilter> filter;
  if (bar_->isVisible()) {
    filter = std::make_shared<TRowFilter>(bar_->Settings());
    bar_->ShowError(filter->Error());
  } else {
    bar_->ShowError(QString());
  }
  RememberSelection();
  restorePending_ = selected_.has_value();
  model_->SetFilter(std::move(filter));
  RestoreSelection();
  ShowCounts();
}

bool TListFilterControl::RememberSelection() {
  const QModelIndex current = view_->selectionModel()->currentIndex();
  const bool selected = current.isValid() && view_->selectionModel()->isRowSelected(current.row());
  if (selected) {
    selected_ = model_->SerialOfListRow(model_->ListRow(static_cast<std::size_t>(current.row())));
  }
  // Otherwise the row remembered before stays: the last change may have
  // hidden it, and this one may show it again.
  return selected;
}

void TListFilterControl::RestoreSelection() {
  if (!restorePending_ || !selected_) return;
  const int row = model_->RowOfSerial(*selected_);
  if (row >= 0) {
    restorePending_ = false;
    const QModelIndex index = model_->index(row, 0);
    view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  } else if (model_->Decided(*selected_)) {
    restorePending_ = false;
  }
}

void TListFilterControl::ShowCounts() {
  bar_->ShowCounts(model_->ShownCount(), model_->HeldCount(), model_->Testing(),
                   model_->TestedShare());
}
