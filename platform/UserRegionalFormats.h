#pragma once

#include <memory>
#include <string>

#include "RegionalFormats.h"

// The user's regional formats as last read, shared by the main thread, which
// reads them again when the user changes them, and the listener thread, which
// writes dates with them. A snapshot once taken never changes.

// The formats in force; read on first use. Any thread; never waits long (a
// short lock to copy the pointer).
std::shared_ptr<const RegionalFormats> UserRegionalFormats();

// Reads the user's LC_TIME settings again and publishes them; call at start
// and when the toolkit reports a locale change. Texts already made keep their form.
void ReloadUserRegionalFormats();

// Publishes the given formats instead (tests, or a caller with settings of its own).
void SetUserRegionalFormats(const RegionalFormats& formats);

// DateTimeText with the formats in force.
std::string DateTimeText(TDateTime value);
