/*
 * Takes the visible view of a plot into a plain value and carries it through compact JSON and
 * back. fromPlot() reads the axes and the legend, toJson() writes the values under fixed keys, and
 * fromJson() checks them one by one. It fills a local state first, so the caller's is changed only
 * when the whole object was valid. DiagramPicture reads the JSON from the description of its SVG.
 */
#include "diagramstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <qcustomplot.h>

#include <cmath>

namespace {

// Holds the format version and so marks the object as a diagram state.
const QString formatKey = QStringLiteral("tracebookDiagram");
const QString timeKey = QStringLiteral("timeMs");
const QString valueKey = QStringLiteral("value");
const QString legendKey = QStringLiteral("legend");
const QString cursorsKey = QStringLiteral("cursorsMs");
const QString timeAxisKey = QStringLiteral("timeAxis");
constexpr int formatVersion = 1;

// The outputs may already be overwritten when this returns false for a number that is not finite,
// so pass variables that can be thrown away.
bool readPair(const QJsonValue &value, double *from, double *to)
{
    const QJsonArray pair = value.toArray();
    if (!value.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
        return false;
    *from = pair.at(0).toDouble();
    *to = pair.at(1).toDouble();
    return std::isfinite(*from) && std::isfinite(*to);
}

} // namespace

DiagramState DiagramState::fromPlot(const QCustomPlot *plot, double msPerKey,
                                    const QVector<double> &cursorTimesMs)
{
    DiagramState state;
    const QCPRange keys = plot->xAxis->range();
    // Keys from 100 to 500 at 0.5 ms per key give 50 to 250 ms.
    state.timeFromMs = keys.lower * msPerKey;
    state.timeToMs = keys.upper * msPerKey;
    state.valueFrom = plot->yAxis->range().lower;
    state.valueTo = plot->yAxis->range().upper;
    state.legend = plot->legend && plot->legend->visible();
    state.cursorTimesMs = cursorTimesMs;
    return state;
}

QByteArray DiagramState::toJson() const
{
    QJsonArray cursors;
    for (double time : cursorTimesMs)
        cursors.append(time);
    QJsonObject object{{formatKey, formatVersion},
                       {timeKey, QJsonArray{timeFromMs, timeToMs}},
                       {valueKey, QJsonArray{valueFrom, valueTo}},
                       {legendKey, legend},
                       {cursorsKey, cursors}};
    // Left out when off: the diagram's file reads as it did before the option existed.
    if (timeAxis)
        object.insert(timeAxisKey, true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool DiagramState::fromJson(const QByteArray &json, DiagramState *state)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // toInt() gives 0 for a missing key or one that is no number, so such objects fail the version
    // test as well.
    if (object.value(formatKey).toInt() != formatVersion || !object.value(legendKey).isBool())
        return false;

    DiagramState read;
    if (!readPair(object.value(timeKey), &read.timeFromMs, &read.timeToMs) ||
        !readPair(object.value(valueKey), &read.valueFrom, &read.valueTo))
        return false;
    read.legend = object.value(legendKey).toBool();
    if (object.contains(timeAxisKey)) {
        if (!object.value(timeAxisKey).isBool())
            return false;
        read.timeAxis = object.value(timeAxisKey).toBool();
    }
    // A missing key is not an array and is refused; an empty array is fine and means no cursors.
    const QJsonValue cursors = object.value(cursorsKey);
    if (!cursors.isArray() || cursors.toArray().size() > maxCursors)
        return false;
    for (const QJsonValue &cursor : cursors.toArray()) {
        if (!cursor.isDouble() || !std::isfinite(cursor.toDouble()))
            return false;
        read.cursorTimesMs.append(cursor.toDouble());
    }
    *state = read;
    return true;
}

// Compares the numbers exactly, without tolerance, and the cursor times in their order.
bool DiagramState::operator==(const DiagramState &other) const
{
    return timeFromMs == other.timeFromMs && timeToMs == other.timeToMs &&
           valueFrom == other.valueFrom && valueTo == other.valueTo && legend == other.legend &&
           cursorTimesMs == other.cursorTimesMs && timeAxis == other.timeAxis;
}
