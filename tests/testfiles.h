#ifndef TESTFILES_H
#define TESTFILES_H

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include "recordingreader.h"

// A fixture recording parsed as a load would; a fixture the reader refuses is the test's fault.
inline Recording parsedRecording(const QByteArray &bytes)
{
    Recording recording;
    QString error;
    if (!RecordingReader::parse(bytes, &recording, &error))
        qFatal("fixture refused: %s", qPrintable(error));
    return recording;
}

// Whole-file reads and writes for fixtures; an unreadable file reads as empty.
inline QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small valid recording: 15 header lines, then 1000 samples.
inline QByteArray smallRecordingBytes()
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration,1\nTime base,1\nFS1,10\nFS2,200\nFS3,20\nFS4,5\n"
                   "U1,bar\nU2,C\nU3,mA\nU4,V\n";
    for (int i = 0; i < 1000; ++i)
        b += QByteArray::number(i) + "," + QByteArray::number(i / 100.0) + ",20,-2,1\n";
    return b;
}

// A small one-colour picture in `format` ("PNG", "JPEG").
inline QByteArray pictureFileBytes(const char *format, const QColor &color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

#endif
