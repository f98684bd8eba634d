#pragma once

#include <string>

#include "app/Language.h"

// What the standard error says when the window cannot be shown because no display can be
// opened: which display was asked for (as the environment names it), and which of the
// program's commands run without one. One line, ending in '\n'.
std::string NoDisplayMessage(const EnvironmentLookup& environment);
