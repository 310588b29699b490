#ifndef BENCHRECORDING_H
#define BENCHRECORDING_H

#include <QByteArray>

#include <charconv>

// The benchmarks' recording: lines like "i,12.345,-3.5,100.25,0.001" with values that wander
// like real signals, the same at every length.
namespace BenchRecording {

inline void appendFixed(QByteArray &out, double value, int decimals)
{
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, int(result.ptr - buffer));
}

// Hands the text of a recording of at least `samples` samples to sink in pieces of about
// 16 MB; stops and returns false as soon as sink does.
template <typename Sink> bool write(int samples, Sink sink)
{
    const int thousands = (samples + 999) / 1000;
    QByteArray text = "Start time,1747132800\nRecording,bench\ntc,0\nth,50\ned,1\nDuration," +
                      QByteArray::number(thousands) +
                      "\nTime base,1\nFull scale 1,250\nFull scale 2,150\nFull scale 3,20\n"
                      "Full scale 4,10\nUnit 1,bar\nUnit 2,\xC2\xB0"
                      "C\nUnit 3,mA\nUnit 4,V\n";
    quint32 noise = 12345;
    for (int i = 0; i < thousands * 1000; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const int n = int(noise >> 22) - 512; // -512 .. 511
        text += QByteArray::number(i);
        text += ',';
        appendFixed(text, 120 + (i % 4000) / 40.0 + n / 64.0, 3);
        text += ',';
        appendFixed(text, -3.5 + n / 256.0, 1);
        text += ',';
        appendFixed(text, 100.25 - (i % 977) / 10.0, 2);
        text += ',';
        appendFixed(text, 0.001 * (n & 7), 3);
        text += '\n';
        if (text.size() > (1 << 24)) {
            if (!sink(text))
                return false;
            text.clear();
        }
    }
    return sink(text);
}

inline QByteArray text(int samples)
{
    QByteArray all;
    all.reserve(qint64((samples + 999) / 1000) * 1000 * 34 + 512);
    write(samples, [&all](const QByteArray &piece) {
        all += piece;
        return true;
    });
    return all;
}

} // namespace BenchRecording

#endif // BENCHRECORDING_H
