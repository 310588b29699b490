#ifndef REFERENCERECORDING_H
#define REFERENCERECORDING_H

#include "measurementstatistics.h"
#include "measurementtable.h"
#include "recording.h"

#include <QString>

#include <memory>

// A recording others are judged against, with what comparing and drawing it needs, built once
// and shared read-only by every run of a batch and every diagram that shows it. Its samples
// are held once, like any recording's.
struct ReferenceRecording
{
    Recording recording;
    MeasurementStatistics statistics[4];
    QString name; // as the template or the user named it

    static std::shared_ptr<const ReferenceRecording> make(Recording &&recording,
                                                          const QString &name)
    {
        auto reference = std::make_shared<ReferenceRecording>();
        reference->recording = std::move(recording);
        reference->name = name;
        for (int i = 0; i < 4; ++i) {
            const SampleColumn &values = reference->recording.values[i];
            auto &pyramid = reference->recording.pyramid[i];
            if (!pyramid || pyramid->sampleCount() != values.size())
                pyramid = std::make_shared<const MinMaxPyramid>(values);
            const auto &built = reference->recording.statistics[i];
            reference->statistics[i] =
                built && built->sampleCount() == reference->recording.values[i].size()
                    ? *built
                    : MeasurementStatistics(reference->recording.values[i]);
        }
        return reference;
    }

    void channels(MeasurementTable::Channel (&out)[4]) const
    {
        for (int i = 0; i < 4; ++i)
            out[i] = {&statistics[i], recording.e[i], QString::fromStdString(recording.u[i])};
    }
    double msPerSample() const { return recording.tb > 0 ? recording.tb : 1; }
};

#endif // REFERENCERECORDING_H
