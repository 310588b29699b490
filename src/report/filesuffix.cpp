/*
 * Completes a file name, judging by what follows its last dot.
 */
#include "filesuffix.h"

#include <QFileInfo>

QString ensureSuffix(const QString &fileName, const QString &suffix)
{
    if (QFileInfo(fileName).suffix() == suffix)
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}
