#include "Component.h"

#include <algorithm>

#include "Exception.h"

void TPersistent::Assign(const TPersistent& source) { RefuseAssign(source); }

void TPersistent::RefuseAssign(const TPersistent& source) const {
  throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " +
                      ClassName());
}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->Insert(this);
}

TComponent::~TComponent() {
  // Newest first, so that later components never outlive earlier ones they may use.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // its destructor removes it from components_
  }
  if (owner_ != nullptr) owner_->Remove(this);
}

void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  // Searched from the back: short-lived components are usually the newest.
  auto found = std::find(components_.rbegin(), components_.rend(), component);
  if (found != components_.rend()) components_.erase(std::next(found).base());
  component->owner_ = nullptr;
}
