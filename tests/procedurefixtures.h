#ifndef PROCEDUREFIXTURES_H
#define PROCEDUREFIXTURES_H

#include "testprocedure.h"

#include <QByteArray>

// 100 s at 10 ms. P1 (full scale 200 bar) rises to `peak` bar over the first 10 s, then falls
// linearly by `dropPercent` % of it over the next 80 s and stays. P2 (full scale 100 °C) is
// 20 °C with one sample of `hot` °C at 40 s.
inline QByteArray holdRecording(double peak, double dropPercent, double hot)
{
    QByteArray b = "Start time,1589366400\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n"
                   "Duration,10\nTime base,10\nFS1,200\nFS2,100\nFS3,20\nFS4,5\n"
                   "U1,bar\nU2,degC\nU3,mA\nU4,V\n";
    for (int i = 0; i < 10000; ++i) {
        double p1 = peak;
        if (i < 1000)
            p1 = peak * i / 1000.0;
        else if (i < 9000)
            p1 = peak * (1 - dropPercent / 100 * (i - 1000) / 8000.0);
        else
            p1 = peak * (1 - dropPercent / 100);
        const double p2 = i == 4000 ? hot : 20;
        b += QByteArray::number(i) + ',' + QByteArray::number(p1, 'f', 6) + ',' +
             QByteArray::number(p2) + ",1,1\n";
    }
    return b;
}

// "hold: from P1 first above 150 bar + 2 s, for 60 s; P1 drop ≤ 2 %, P2 max ≤ 80 °C".
inline TestProcedure holdProcedure()
{
    TestProcedure procedure;
    ProcedureWindow hold;
    hold.name = QStringLiteral("hold");
    hold.start = TimePoint::crossing(0, true, 150, 2000);
    hold.end = TimePoint::duration(60000);
    procedure.windows = {hold};
    ProcedureCheck drop;
    drop.name = QStringLiteral("P1 drop");
    drop.window = QStringLiteral("hold");
    drop.measurement = WindowMeasurement::DropPercent;
    drop.upper = 2;
    ProcedureCheck temperature;
    temperature.name = QStringLiteral("P2 max");
    temperature.window = QStringLiteral("hold");
    temperature.channel = 1;
    temperature.measurement = WindowMeasurement::Max;
    temperature.upper = 80;
    procedure.checks = {drop, temperature};
    return procedure;
}

#endif // PROCEDUREFIXTURES_H
