/*
 * Holds the regional formats in force as one shared pointer to a constant value. A change swaps
 * the pointer under a mutex, so a caller goes on using its old snapshot undisturbed.
 */
#include "UserRegionalFormats.h"

#include <mutex>

#include "DateTimeText.h"
#include "LocaleFormats.h"

namespace {

struct Published {
  std::mutex mutex;
  std::shared_ptr<const RegionalFormats> formats;
};

Published& Current() {
  static Published published;
  return published;
}

}  // namespace

std::shared_ptr<const RegionalFormats> UserRegionalFormats() {
  Published& current = Current();
  {
    const std::lock_guard lock(current.mutex);
    if (current.formats) return current.formats;
  }
  // Read outside the lock; a second thread racing here reads the same settings.
  auto formats = std::make_shared<const RegionalFormats>(ReadRegionalFormats());
  const std::lock_guard lock(current.mutex);
  // If another thread published formats during the read, those stay, so a first use cannot
  // overwrite a SetUserRegionalFormats call.
  if (!current.formats) current.formats = std::move(formats);
  return current.formats;
}

void ReloadUserRegionalFormats() { SetUserRegionalFormats(ReadRegionalFormats()); }

void SetUserRegionalFormats(const RegionalFormats& formats) {
  // Copied before the lock is taken, to keep the lock short.
  auto fresh = std::make_shared<const RegionalFormats>(formats);
  const std::lock_guard lock(Current().mutex);
  Current().formats = std::move(fresh);
}

std::string DateTimeText(TDateTime value) { return DateTimeText(value, *UserRegionalFormats()); }
