#ifndef RECORDINGREADER_H
#define RECORDINGREADER_H

#include "recording.h"

#include <QByteArray>
#include <QString>

// Reads the device's CSV export: 15 header lines, then du * 1000 sample lines of
// "index,ch0,ch1,ch2,ch3". Works on the raw bytes in one pass, since recordings run to
// millions of lines.
//
// On failure the functions return false, leave *out as it was and put a sentence for the user
// into *errorString (which may be null).
class RecordingReader
{
public:
    // Per channel; four channels of this many values take 640 MB.
    static constexpr int MaxSamples = 20000000;

    static bool readFile(const QString &path, Recording *out, QString *errorString);
    static bool parse(const QByteArray &data, Recording *out, QString *errorString);
    // maxSamples lowers the limit for callers that cannot afford the full one, such as the
    // fuzzer.
    static bool parse(const char *data, qint64 size, Recording *out, QString *errorString,
                      int maxSamples = MaxSamples);
};

#endif
