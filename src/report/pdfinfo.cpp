#include "pdfinfo.h"

#include "timezonechoice.h"

#include <QDateTime>

PdfInfo::Entries PdfInfo::forReport(const TemplateFields::Values &fields)
{
    Entries entries;
    for (const auto &[key, field] :
         {std::pair(QStringLiteral("Author"), QStringLiteral("author")),
          std::pair(QStringLiteral("Subject"), QStringLiteral("subject"))}) {
        const QString value = fields.value(field).simplified();
        if (!value.isEmpty())
            entries.insert(key, value);
    }
    const QString created = creationDate();
    if (!created.isEmpty())
        entries.insert(QStringLiteral("CreationDate"), created);
    return entries;
}

QString PdfInfo::creationDate()
{
    if (!TimeZoneChoice::isChosen())
        return QString();
    const QDateTime now = TimeZoneChoice::at(QDateTime::currentSecsSinceEpoch());
    const int offset = now.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    const QString zone = offset == 0 ? QStringLiteral("Z")
                                     : QStringLiteral("%1%2'%3'")
                                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                           .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                           .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("D:") + now.toString(QStringLiteral("yyyyMMddHHmmss")) + zone;
}
