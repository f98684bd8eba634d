#pragma once

// QT_TRANSLATE_NOOP(context, text), the mark of a shown text that lupdate collects for
// translation, for code that needs no Qt: the same definition as Qt's, so either may come
// first. The text is unchanged; it is translated where it is shown (platform::Tr).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
