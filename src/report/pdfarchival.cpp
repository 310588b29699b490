#include "pdfarchival.h"

#include "pdfstreamupdate.h"
#include "xmlchars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <exception>

// The resource lives in a static library, where nothing else would pull it in.
static void initResources()
{
    Q_INIT_RESOURCE(archival);
}

namespace {

QByteArray escaped(const QString &text)
{
    return XmlChars::replaceForbidden(text.toHtmlEscaped().toUtf8());
}

QByteArray iccProfile()
{
    QFile file(QStringLiteral(":/tracebook/sRGB.icc"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPDFObjectHandle streamOf(QPDF &pdf, const QByteArray &bytes)
{
    return pdf.newStream(std::string(bytes.constData(), size_t(bytes.size())));
}

// A zlib stream of nothing: what a compressed attachment holds until its data is appended.
const char EmptyZlib[] = "\x78\x9c\x03\x00\x00\x00\x00\x01";

QPDFObjectHandle attachmentStream(QPDF &pdf, const PdfAttachment &attachment)
{
    QPDFObjectHandle stream = pdf.newStream();
    if (attachment.deflated) {
        // Given its data after qpdf has written the file (PdfStreamUpdate).
        stream.replaceStreamData(std::string(EmptyZlib, sizeof EmptyZlib - 1),
                                 QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    } else {
        const QByteArray data = attachment.data; // shared, not copied
        auto provide = [data](Pipeline *pipeline) {
            pipeline->write(reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size()));
            pipeline->finish();
        };
        stream.replaceStreamData(provide, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
    QPDFEFStreamObjectHelper file(stream);
    file.setSubtype(attachment.mimeType.toStdString());
    QPDFObjectHandle params = QPDFObjectHandle::newDictionary();
    params.replaceKey("/Size", QPDFObjectHandle::newInteger(
                                   attachment.deflated ? attachment.size : attachment.data.size()));
    if (attachment.modified.isValid())
        params.replaceKey("/ModDate", QPDFObjectHandle::newString(
                                          PdfArchival::pdfDate(attachment.modified).toStdString()));
    dict.replaceKey("/Params", params);
    return stream;
}

} // namespace

QString PdfArchival::pdfDate(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return time.toString(QStringLiteral("'D:'yyyyMMddHHmmss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1'%2'")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString PdfArchival::xmpDate(const QString &pdfDate)
{
    static const QRegularExpression date(QStringLiteral(
        "^D:(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(?:(Z)|([+-])(\\d{2})'?(\\d{2})'?)?"));
    const QRegularExpressionMatch m = date.match(pdfDate);
    if (!m.hasMatch())
        return QString();
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                       .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4),
                            m.captured(5), m.captured(6));
    if (!m.captured(7).isEmpty())
        text += QLatin1Char('Z');
    else if (!m.captured(8).isEmpty())
        text += m.captured(8) + m.captured(9) + QLatin1Char(':') + m.captured(10);
    return text;
}

QByteArray PdfArchival::xmp(const QList<QPair<QString, QString>> &info)
{
    QByteArray body;
    for (const auto &[key, value] : info) {
        const QByteArray text = escaped(value);
        if (key == QLatin1String("Title"))
            body += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + text +
                    "</rdf:li></rdf:Alt></dc:title>\n";
        else if (key == QLatin1String("Author"))
            body +=
                "   <dc:creator><rdf:Seq><rdf:li>" + text + "</rdf:li></rdf:Seq></dc:creator>\n";
        else if (key == QLatin1String("Subject"))
            body += "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + text +
                    "</rdf:li></rdf:Alt></dc:description>\n";
        else if (key == QLatin1String("Keywords"))
            body += "   <pdf:Keywords>" + text + "</pdf:Keywords>\n";
        else if (key == QLatin1String("Producer"))
            body += "   <pdf:Producer>" + text + "</pdf:Producer>\n";
        else if (key == QLatin1String("Creator"))
            body += "   <xmp:CreatorTool>" + text + "</xmp:CreatorTool>\n";
        else if (key == QLatin1String("CreationDate"))
            body += "   <xmp:CreateDate>" + text + "</xmp:CreateDate>\n";
        else if (key == QLatin1String("ModDate"))
            body += "   <xmp:ModifyDate>" + text + "</xmp:ModifyDate>\n";
    }
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"\n"
           "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
           "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
           "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
           "   <pdfaid:part>3</pdfaid:part>\n"
           "   <pdfaid:conformance>B</pdfaid:conformance>\n"
           "   <dc:format>application/pdf</dc:format>\n" +
           body +
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

bool PdfArchival::finish(const QString &pdfFile, const PdfInfo::Entries &entries,
                         const QList<PdfAttachment> &attachments, QString *errorString)
{
    initResources();
    const QByteArray in = QFile::encodeName(pdfFile);
    const QByteArray out = in + ".archival";
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(in.constData());
        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle trailer = pdf.getTrailer();

        // Info and XMP say the same, as PDF/A asks; a date Qt wrote without a modification
        // date gets one, the creation date.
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
        if (info.getKey("/CreationDate").isString() && !info.getKey("/ModDate").isString())
            info.replaceKey("/ModDate", info.getKey("/CreationDate"));
        QList<QPair<QString, QString>> entries;
        for (const char *key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer",
                                "CreationDate", "ModDate"}) {
            QPDFObjectHandle value = info.getKey(std::string("/") + key);
            if (!value.isString())
                continue;
            QString text = QString::fromStdString(value.getUTF8Value());
            if (qstrcmp(key, "CreationDate") == 0 || qstrcmp(key, "ModDate") == 0)
                text = xmpDate(text);
            if (!text.isEmpty())
                entries.append({QString::fromLatin1(key), text});
        }
        QPDFObjectHandle metadata = streamOf(pdf, xmp(entries));
        metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        root.replaceKey("/Metadata", metadata);

        const QByteArray profile = iccProfile();
        if (profile.isEmpty()) {
            *errorString = tr("The sRGB colour profile is missing from the program.");
            return false;
        }
        QPDFObjectHandle icc = streamOf(pdf, profile);
        icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
        QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
        intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
        intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
        intent.replaceKey("/OutputConditionIdentifier",
                          QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
        intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
        intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
        intent.replaceKey("/DestOutputProfile", icc);
        root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));

        QList<QPair<QPDFObjGen, QByteArray>> appended;
        if (!attachments.isEmpty()) {
            QPDFEmbeddedFileDocumentHelper files(pdf);
            QPDFObjectHandle af = QPDFObjectHandle::newArray();
            for (const PdfAttachment &attachment : attachments) {
                QPDFObjectHandle stream = attachmentStream(pdf, attachment);
                if (attachment.deflated)
                    appended.append({stream.getObjGen(), attachment.data});
                QPDFFileSpecObjectHelper fileEntry = QPDFFileSpecObjectHelper::createFileSpec(
                    pdf, attachment.name.toStdString(), stream);
                fileEntry.setDescription(attachment.description.toStdString());
                QPDFObjectHandle entryObject = pdf.makeIndirectObject(fileEntry.getObjectHandle());
                entryObject.replaceKey(
                    "/AFRelationship",
                    QPDFObjectHandle::newName("/" + attachment.relationship.toStdString()));
                files.replaceEmbeddedFile(attachment.name.toStdString(),
                                          QPDFFileSpecObjectHelper(entryObject));
                af.appendItem(entryObject);
            }
            root.replaceKey("/AF", af);
        }

        QPDFWriter writer(pdf, out.constData());
        // PDF/A-3 rests on PDF 1.7; the file IDs are what PDF/A asks for in the trailer.
        writer.setMinimumPDFVersion("1.7");
        // A cross-reference table, not a stream, which the appended section continues.
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        QList<PdfStreamUpdate::Stream> streams;
        for (const auto &[object, data] : qAsConst(appended)) {
            const QPDFObjGen written = writer.getRenumberedObjGen(object);
            streams.append({written.getObj(), written.getGen(), data});
        }
        QString why;
        if (!PdfStreamUpdate::append(QFile::decodeName(out), streams, &why)) {
            QFile::remove(QFile::decodeName(out));
            *errorString = tr("Cannot finish the PDF for the archive: %1").arg(why);
            return false;
        }
    } catch (const std::exception &e) {
        QFile::remove(QFile::decodeName(out));
        *errorString =
            tr("Cannot finish the PDF for the archive: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (std::rename(out.constData(), in.constData()) != 0) {
        *errorString = tr("Cannot finish the PDF for the archive: %1").arg(qt_error_string(errno));
        QFile::remove(QFile::decodeName(out));
        return false;
    }
    return true;
}
