#!/usr/bin/python3
"""The same report made the way a lab would script it with pandas and matplotlib.

    peer_report.py RECORDING.csv OUT.pdf

Reads the recording (fifteen header lines, of which the last field counts,
then index and four values per line), scales each channel to percent of its
full scale, plots the four channels against the sample number with a legend
and writes one A4 page: a heading, the diagram and each channel's full
scale, minimum, maximum and mean, as the benchmark's template shows them.
"""
import datetime
import os
import sys

import matplotlib

matplotlib.use("pdf")
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402

A4_INCHES = (8.27, 11.69)
COLOURS = ["red", "blue", "darkgreen", "magenta"]


def read_header(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        fields = [f.readline().rstrip("\r\n").split(",")[-1] for _ in range(15)]
    start = datetime.datetime.fromtimestamp(int(float(fields[0])), datetime.timezone.utc)
    return {
        "start": start.strftime("%Y-%m-%d %H:%M:%S"),
        "timebase": float(fields[6]),
        "fullscale": [float(v) for v in fields[7:11]],
        "unit": [v.strip() for v in fields[11:15]],
    }


def main():
    source, target = sys.argv[1], sys.argv[2]
    header = read_header(source)
    data = pd.read_csv(source, skiprows=15, header=None,
                       names=["index", "P1", "P2", "P3", "P4"], engine="c")
    channels = ["P1", "P2", "P3", "P4"]
    stats = data[channels].agg(["min", "max", "mean"])

    fig = plt.figure(figsize=A4_INCHES)
    name = os.path.splitext(os.path.basename(source))[0]
    fig.text(0.08, 0.95, "Test report " + name, fontsize=16, weight="bold")
    fig.text(0.08, 0.925, "Started %s: %d samples, one every %g ms."
             % (header["start"], len(data), header["timebase"]), fontsize=10)
    ax = fig.add_axes([0.1, 0.62, 0.8, 0.27])
    for k, channel in enumerate(channels):
        percent = data[channel] * (100.0 / header["fullscale"][k])
        ax.plot(data["index"], percent, color=COLOURS[k], linewidth=0.5, label=channel)
    ax.set_ylim(0, 101)
    ax.set_xlim(0, len(data) - 1)
    ax.set_xlabel("t0: " + header["start"])
    ax.legend(loc="upper right", fontsize=7)
    y = 0.56
    fig.text(0.1, y, "Channel   Full scale   Minimum   Maximum   Mean", family="monospace")
    for k, channel in enumerate(channels):
        unit = header["unit"][k]
        y -= 0.02
        fig.text(0.1, y, "%-9s %g %s   %.1f %s   %.1f %s   %.1f %s" % (
            channel, header["fullscale"][k], unit, stats[channel]["min"], unit,
            stats[channel]["max"], unit, stats[channel]["mean"], unit), family="monospace")
    fig.savefig(target)


if __name__ == "__main__":
    main()
