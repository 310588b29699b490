#ifndef RECORDINGREFERENCE_H
#define RECORDINGREFERENCE_H

// A slow, obvious reading of a recording to hold the fast reader against, for the tests and the
// fuzzer.

#include "recording.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <cmath>

inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

inline QByteArray describe(double value)
{
    return (std::signbit(value) && value == 0) ? QByteArray("-0")
                                               : QByteArray::number(value, 'g', 17);
}

// Compares everything two recordings hold (the texts rc and u only with compareText); returns
// what differs first, or nothing.
inline QByteArray difference(const Recording &a, const Recording &b, bool compareText = true)
{
    if (a.ts != b.ts || a.tc != b.tc || a.th != b.th || a.ed != b.ed || a.du != b.du ||
        a.tb != b.tb || (compareText && a.rc != b.rc))
        return "header integers or rc differ";
    for (int k = 0; k < 4; ++k) {
        if (!sameDouble(a.e[k], b.e[k]) || (compareText && a.u[k] != b.u[k]))
            return "e or u of channel " + QByteArray::number(k) + " differ";
        if (!sameDouble(a.ymax[k], b.ymax[k]))
            return "ymax of channel " + QByteArray::number(k) + ": " + describe(a.ymax[k]) +
                   " vs " + describe(b.ymax[k]);
        if (a.values[k].size() != b.values[k].size())
            return "sample counts differ";
        for (int i = 0; i < a.values[k].size(); ++i) {
            const double p = a.values[k].at(i);
            const double q = b.values[k].at(i);
            if (!sameDouble(p, q))
                return "channel " + QByteArray::number(k) + " sample " + QByteArray::number(i) +
                       ": " + describe(p) + " vs " + describe(q);
        }
    }
    return {};
}

// The file's rules written the plain, slow way through QString; its texts are right for ASCII
// files only.
inline Recording readWithQString(const QByteArray &bytes)
{
    QByteArrayList lines = bytes.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith('\r'))
            lines[i].chop(1);
    }
    // Not QString::fromLatin1(QByteArray), which stops at a NUL.
    auto latin1 = [](const QByteArray &line) {
        return QString(QLatin1String(line.constData(), line.size()));
    };
    auto last = [&](int i) { return latin1(lines.value(i)).split(QLatin1Char(',')).constLast(); };
    Recording rec;
    rec.ts = quint32(last(0).toInt());
    rec.rc = last(1).toStdString();
    rec.tc = last(2).toInt();
    rec.th = last(3).toInt();
    rec.ed = last(4).toInt();
    rec.du = last(5).toInt();
    rec.tb = last(6).toInt();
    for (int k = 0; k < 4; ++k) {
        rec.e[k] = last(7 + k).toDouble();
        rec.u[k] = last(11 + k).toStdString();
    }
    for (int i = 0; i < rec.du * 1000; ++i) {
        const QStringList fields = latin1(lines.value(15 + i)).split(QLatin1Char(','));
        for (int k = 0; k < 4; ++k) {
            const double value = fields.value(k + 1).toDouble() * 100 / rec.e[k];
            rec.values[k].append(value);
            if (value > rec.ymax[k])
                rec.ymax[k] = value;
        }
    }
    return rec;
}

#endif
