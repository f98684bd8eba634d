#pragma once

#include <QString>

#include "platform/Reason.h"

// `reason` in the window's language (the default locale's, which the translation in use set):
// Chinese in the Chinese window, English in any other.
QString ShownReason(const platform::Reason& reason);
