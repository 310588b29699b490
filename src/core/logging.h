#ifndef LOGGING_H
#define LOGGING_H

#include <QLoggingCategory>

// Diagnostic messages of the program; switch them on or off with
// QT_LOGGING_RULES, for example "tracebook.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcTracebook)

#endif // LOGGING_H
