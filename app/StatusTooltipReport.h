#pragma once

#include <memory>

#include "app/OpenFailureReport.h"
#include "platform/ErrorLineWriter.h"

class TForm1;

// The driver's reasons as the program shows them: in the main window's status tooltip in the
// window's language, and in English, one line each, on `err`.
OpenFailureReport StatusTooltipReport(TForm1& window,
                                      std::shared_ptr<platform::ErrorLineWriter> err);
