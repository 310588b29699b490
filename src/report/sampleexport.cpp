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

constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value with Digits significant digits, as to_chars(general, Digits) writes it, but through
// integer arithmetic for the usual magnitudes: to_chars with a precision is several times slower
// than the rest of a line together.
char *writeValue(char *out, char *end, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e11))
        return std::to_chars(out, end, value, std::chars_format::general, Digits).ptr;
    // Digits before the point, or zeros after it, found without a logarithm.
    int decimals = Digits - 1; // for 1 <= magnitude < 10
    if (magnitude < 1) {
        int zeros = 0; // after the point, at most 3 above 1e-4
        while (magnitude * powersOfTen[zeros + 1] < 1)
            ++zeros;
        decimals = Digits + zeros;
    } else {
        while (magnitude >= powersOfTen[Digits - decimals])
            --decimals;
    }
    qint64 scaled = std::llround(magnitude * powersOfTen[decimals]);
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    if (value < 0)
        *out++ = '-';
    const qint64 unit = qint64(powersOfTen[decimals]);
    out = std::to_chars(out, end, scaled / unit).ptr;
    if (decimals == 0)
        return out;
    *out++ = '.';
    qint64 fraction = scaled % unit;
    for (int k = decimals - 1; k >= 0; --k) {
        out[k] = char('0' + fraction % 10);
        fraction /= 10;
    }
    return out + decimals;
}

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
    const SampleColumn *values[4];
    double scale[4];
    for (int i = 0; i < 4; ++i) {
        values[i] = &recording.values[i];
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
            const double value = values[i]->at(int(sample));
            if (std::isnan(value))
                continue;
            out = writeValue(out, end, ReadoutFormat::toUnit(value, scale[i]));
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
