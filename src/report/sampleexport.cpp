#include "sampleexport.h"

#include "outputtarget.h"
#include "readoutformat.h"
#include "recording.h"

#include <QIODevice>
#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace {

void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

// A unit holding the separator or a quote would split its header field.
QByteArray csvField(const QByteArray &text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// Twelve significant digits: enough for any value the device writes, while the percent
// conversion's rounding noise (4.5200000000000005) stays out of the file.
constexpr int Digits = 12;
// Time, four values, separators and line end; to_chars needs at most 24 characters a number.
constexpr int MaxLineLength = 5 * 32;
constexpr int BufferSize = 1 << 20;

} // namespace

QByteArray SampleExport::headerLine(const Recording &recording)
{
    QByteArray line = "time (ms)";
    for (int i = 0; i < 4; ++i) {
        const QByteArray unit = QByteArray::fromStdString(recording.u[i]);
        const QByteArray name = "P" + QByteArray::number(i + 1);
        line += ',' + csvField(unit.isEmpty() ? name : name + " (" + unit + ')');
    }
    return line + '\n';
}

bool SampleExport::write(const Recording &recording, qint64 first, qint64 last, QIODevice *device,
                         QString *errorString)
{
    auto fail = [&] {
        setError(errorString, device->errorString());
        return false;
    };
    if (device->write(headerLine(recording)) < 0)
        return fail();

    // A time base the device never writes still gives every sample a time, as the diagram does.
    const qint64 msPerSample = recording.tb > 0 ? recording.tb : 1;
    const double *values[4];
    double scale[4];
    for (int i = 0; i < 4; ++i) {
        values[i] = recording.values[i].constData();
        // As the cursor texts convert: divided by 100, then multiplied by the full scale.
        scale[i] = recording.e[i];
    }
    const qint64 held = recording.sampleCount();

    QByteArray buffer(BufferSize, Qt::Uninitialized);
    char *const begin = buffer.data();
    char *const end = begin + BufferSize;
    char *out = begin;
    for (qint64 sample = qMax<qint64>(first, 0); sample <= last; ++sample) {
        if (end - out < MaxLineLength) {
            if (device->write(begin, out - begin) != out - begin)
                return fail();
            out = begin;
        }
        out = std::to_chars(out, end, sample * msPerSample).ptr;
        const bool holds = sample < held;
        for (int i = 0; i < 4; ++i) {
            *out++ = ',';
            if (!holds)
                continue;
            const double value = values[i][sample];
            if (std::isnan(value))
                continue;
            out = std::to_chars(out, end, ReadoutFormat::toUnit(value, scale[i]),
                                std::chars_format::general, Digits)
                      .ptr;
        }
        *out++ = '\n';
    }
    if (device->write(begin, out - begin) != out - begin)
        return fail();
    return true;
}

bool SampleExport::write(const Recording &recording, qint64 first, qint64 last,
                         const QString &fileName, QString *errorString)
{
    QString why;
    const QString target = OutputTarget::resolve(fileName, &why);
    if (target.isEmpty()) {
        setError(errorString, tr("Cannot write %1: %2").arg(fileName, why));
        return false;
    }
    // The old file stays until the new one is complete on disk.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(errorString, tr("Cannot write %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    QString error;
    if (!write(recording, first, last, &file, &error) || !file.commit()) {
        setError(
            errorString,
            tr("Cannot write %1: %2").arg(fileName, error.isEmpty() ? file.errorString() : error));
        return false;
    }
    return true;
}
