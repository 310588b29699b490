#include "pdfinfo.h"

// qpdf 11 without its deprecated PointerHolder.
#define POINTERHOLDER_TRANSITION 4

#include "timezonechoice.h"

#include <QDateTime>
#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>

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

bool PdfInfo::apply(const QString &fileName, const Entries &entries, QString *errorString)
{
    if (entries.isEmpty())
        return true;
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray rewritten = name + ".info";
    // libqpdf reports its failures as exceptions; none leaves this function.
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(name.constData());
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const std::string key = "/" + it.key().toStdString();
            // A date is a plain string by its own syntax; texts may need UTF-16.
            info.replaceKey(
                key, it.key() == QLatin1String("CreationDate")
                         ? QPDFObjectHandle::newString(it.value().toStdString())
                         : QPDFObjectHandle::newUnicodeString(it.value().toUtf8().toStdString()));
        }
        QPDFWriter writer(pdf, rewritten.constData());
        writer.write();
    } catch (const std::exception &e) {
        QFile::remove(QFile::decodeName(rewritten));
        if (errorString)
            *errorString =
                tr("cannot add the document information: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (std::rename(rewritten.constData(), name.constData()) != 0) {
        QFile::remove(QFile::decodeName(rewritten));
        if (errorString)
            *errorString = qt_error_string(errno);
        return false;
    }
    return true;
}
