#ifndef RECORDING_H
#define RECORDING_H

#include <QVector>
#include <qcustomplot.h>

#include <string>

// One recording of the four-channel device, as read from its CSV export.
// The samples are already in percent of each channel's full scale and in the
// form the graphs store, so they can be handed over without a copy.
struct Recording
{
    quint32 ts = 0;   // start time, seconds since 1970 (UTC)
    std::string rc;   // header line 2, UTF-8
    int tc = 0;
    int th = 0;
    int ed = 0;
    int du = 0;       // sample count in thousands
    int tb = 0;       // milliseconds between two samples
    double e[4] = {}; // full-scale value per channel
    std::string u[4]; // unit per channel, UTF-8
    double ymax[4] = {};                 // largest percentage per channel, never below 0
    QVector<QCPGraphData> samples[4];    // key = sample index, du * 1000 points each

    int sampleCount() const { return samples[0].size(); }
};

#endif
