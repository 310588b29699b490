#ifndef SAMPLEEXPORT_H
#define SAMPLEEXPORT_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class QIODevice;
struct Recording;

// Writes samples of a recording as CSV in real units, for spreadsheets and scripts:
//   time (ms),P1 (bar),P2 (°C),P3 (mA),P4 (V)
//   0,4.52,21.7,12.01,4.8
// one line per sample, numbers in the C locale, a sample that is not a number or that the
// recording does not hold (past the end of a file that ends early) as an empty field. One pass
// over the samples into a fixed buffer, so millions of lines cost no allocation each.
class SampleExport
{
    Q_DECLARE_TR_FUNCTIONS(SampleExport)

public:
    static QByteArray headerLine(const Recording &recording);

    // Samples first to last (inclusive) to device. False, with the device's error in
    // *errorString, when a write fails.
    static bool write(const Recording &recording, qint64 first, qint64 last, QIODevice *device,
                      QString *errorString = nullptr);

    // The same into a file, whole or not at all (an existing file keeps its content when the
    // export fails). Only a regular file is replaced, as with the PDF (OutputTarget).
    static bool write(const Recording &recording, qint64 first, qint64 last,
                      const QString &fileName, QString *errorString = nullptr);

private:
    SampleExport() = delete;
};

#endif // SAMPLEEXPORT_H
