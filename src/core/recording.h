#ifndef RECORDING_H
#define RECORDING_H

#include "measurementstatistics.h"
#include "minmaxpyramid.h"
#include "samplecolumn.h"

#include <QVector>

#include <memory>
#include <string>

// One recording of the four-channel device, as read from its CSV export.
// Per channel only the values are kept, in percent of the channel's full scale (as codes where
// the text allows, see SampleColumn); a sample's key is its index, so storing it would double the
// memory for nothing.
struct Recording
{
    quint32 ts = 0; // start time, seconds since 1970 (UTC)
    std::string rc; // header line 2, UTF-8
    int tc = 0;
    int th = 0;
    int ed = 0;
    int du = 0;             // sample count in thousands
    int tb = 0;             // milliseconds between two samples
    double e[4] = {};       // full-scale value per channel
    std::string u[4];       // unit per channel, UTF-8
    double ymax[4] = {};    // largest percentage per channel, never below 0
    SampleColumn values[4]; // sample i at index i, du * 1000 values each
    // Built from values while they were read, for drawing at any length; null when the
    // recording was not made by the reader.
    std::shared_ptr<const MinMaxPyramid> pyramid[4];
    // Block summaries of values for the measurement, built in the loading thread; null when not
    // built yet.
    std::shared_ptr<const MeasurementStatistics> statistics[4];

    // Channel values of the sample lines read that were missing or did not convert; they read as
    // 0. firstUnreadableLine is the file line (from 1) of the first, 0 when there is none.
    qint64 unreadableValues = 0;
    qint64 firstUnreadableLine = 0;

    int sampleCount() const { return values[0].size(); }
    // A file that ends early holds fewer samples than its header declares; the rest are missing,
    // not zero.
    qint64 declaredSamples() const { return qint64(du) * 1000; }
    qint64 samplesMissing() const { return qMax<qint64>(declaredSamples() - sampleCount(), 0); }
};

#endif
