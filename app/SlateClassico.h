#pragma once

#include <QString>

class QApplication;

// The program's own look, "Slate Classico": a dark slate palette and a style sheet carried
// in the program's resources.
namespace slate {

inline constexpr const char* StyleName = "Slate Classico";
inline constexpr const char* StyleResource = ":/styles/slate-classico.qss";

// Applies the style to the application. When its style sheet cannot be read (missing or
// empty) the error dialog says so, nothing is changed and false is returned: the program
// goes on with the default look.
bool TrySetStyle(QApplication& app, const QString& resource = StyleResource);

}  // namespace slate
