#ifndef FILESUFFIX_H
#define FILESUFFIX_H

#include <QString>

// Returns fileName with "." + suffix appended unless its suffix already is
// exactly suffix (case matters, so "a.HTML" still gets ".html").
QString ensureSuffix(const QString &fileName, const QString &suffix);

#endif // FILESUFFIX_H
