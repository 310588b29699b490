// Writes data/example.csv: three minutes of a pump test bench at 1 ms, in the device's format,
// so the program has something realistic to open without the device.
//
//   make_example_recording [output path] [thousands of samples]
//
// Longer recordings (for benchmarks) continue the same signals.

#include <QByteArray>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int DefaultThousands = 180;
constexpr double FullScale[4] = {250.0, 150.0, 20.0, 10.0};
constexpr double Pi = 3.14159265358979323846;

double clamped(double value, double fullScale)
{
    return std::clamp(value, 0.0, fullScale);
}

} // namespace

int main(int argc, char *argv[])
{
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("data/example.csv");
    const int thousands = argc > 2 ? QByteArray(argv[2]).toInt() : DefaultThousands;
    if (thousands <= 0 || thousands > 20000) {
        std::fprintf(stderr, "thousands of samples: 1 to 20000\n");
        return 2;
    }
    const int samples = thousands * 1000;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 1;
    }

    QByteArray text;
    text.reserve(samples * 32);
    text += "Start time,1747132800\n"
            "Recording,Pump test bench 3 / run 12\n"
            "Trigger channel,0\n"
            "Trigger threshold,50\n"
            "Trigger edge,1\n"
            "Duration (thousand samples)," +
            QByteArray::number(thousands) +
            "\n"
            "Time base (ms),1\n";
    for (int k = 0; k < 4; ++k)
        text += "Full scale " + QByteArray::number(k + 1) + "," + QByteArray::number(FullScale[k]) +
                "\n";
    text += "Unit 1,bar\n"
            "Unit 2,\xC2\xB0"
            "C\n"
            "Unit 3,mA\n"
            "Unit 4,V\n";

    // Fixed seed: the committed file must come out the same on every run.
    std::mt19937 generator(12);
    std::normal_distribution<double> noise(0.0, 1.0);
    double temperature = 21.5;
    double current = 4.0;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 1000.0; // seconds
        // Pressure: the pump ramps up over 20 s, then pulses with its stroke and drops
        // briefly when the relief valve opens every 45 s.
        const double ramp = std::min(1.0, t / 20.0);
        const double stroke = 18.0 * std::sin(2 * Pi * t / 0.8) + 6.0 * std::sin(2 * Pi * t / 0.27);
        const double relief = std::fmod(t, 45.0) > 43.5 ? -70.0 : 0.0;
        const double pressure = ramp * (160.0 + stroke + relief) + 1.5 * noise(generator);
        // Oil temperature: first-order rise towards 78 °C with sensor noise.
        temperature += (78.0 - temperature) / 60000.0;
        const double measuredTemperature = temperature + 0.08 * noise(generator);
        // Loop current follows the pressure set point through a slow transmitter.
        const double setPoint = 4.0 + 16.0 * clamped(pressure, FullScale[0]) / FullScale[0];
        current += (setPoint - current) / 150.0;
        const double measuredCurrent = current + 0.01 * noise(generator);
        // Supply voltage: 7.2 V with ripple and a dip while the relief valve is open.
        const double voltage = 7.2 + 0.15 * std::sin(2 * Pi * t * 50.0) +
                               (relief < 0 ? -0.9 : 0.0) + 0.02 * noise(generator);

        text += QByteArray::number(i) + ',' +
                QByteArray::number(clamped(pressure, FullScale[0]), 'f', 2) + ',' +
                QByteArray::number(clamped(measuredTemperature, FullScale[1]), 'f', 2) + ',' +
                QByteArray::number(clamped(measuredCurrent, FullScale[2]), 'f', 3) + ',' +
                QByteArray::number(clamped(voltage, FullScale[3]), 'f', 3) + '\n';
    }

    if (file.write(text) != text.size() || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
