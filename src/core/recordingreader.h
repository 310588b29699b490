#ifndef RECORDINGREADER_H
#define RECORDINGREADER_H

#include "recording.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Reads the device's CSV export: 15 header lines, then du * 1000 sample lines of
// "index,ch0,ch1,ch2,ch3". Works on the raw bytes in one pass, chunk by chunk, since recordings
// run to millions of lines; lines after the last sample are never read.
//
// Exports that passed through a spreadsheet are read too: header lines padded with empty fields,
// fields in double quotes, ';' as separator with a decimal comma (recognised from the sample
// count's line).
//
// On failure the functions return false, leave *out as it was and put a sentence for the user
// into *errorString (which may be null).
class RecordingReader
{
public:
    // Per channel; four channels of this many values take 160 MB as codes, 640 MB as doubles.
    static constexpr int MaxSamples = 20000000;
    // No line of a recording comes near this; it bounds what a broken file makes us hold.
    static constexpr int MaxLineLength = 1 << 20;
    static constexpr int ChunkSize = 1 << 18;
    // Header texts (line 2 and the units) are short names; a longer one is refused rather than
    // drawn into every readout and report.
    static constexpr int MaxTextLength = 64;

    // Called once per chunk with the share of the samples read so far (0 to 1); returning false
    // cancels the read.
    using Progress = std::function<bool(double fraction)>;

    struct Options
    {
        Options() {}
        int maxSamples = MaxSamples;
        int maxLineLength = MaxLineLength;
        int chunkSize = ChunkSize; // bytes asked for per read
        // Threads parsing the sample lines; 0: one per core. With 1 the reading thread parses.
        int threads = 0;
        Progress progress;
    };

    // Reads regular files only; anything else (folder, pipe, device) is refused before it is
    // opened for reading, so nothing blocks.
    static bool readFile(const QString &path, Recording *out, QString *errorString,
                         const Options &options = Options());
    static bool parse(const QByteArray &data, Recording *out, QString *errorString,
                      const Options &options = Options());
    static bool parse(const char *data, qint64 size, Recording *out, QString *errorString,
                      const Options &options = Options());
};

#endif
