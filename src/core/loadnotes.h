#ifndef LOADNOTES_H
#define LOADNOTES_H

#include <QString>
#include <QStringList>

struct Recording;

// A recording that loads may still not be what its header promised: it ends early, a channel's
// values lie far beyond its full scale, or some values could not be read. The window and the
// command line tell the user the same sentences, one per finding, so no wrong number goes into a
// report unnoticed.
namespace LoadNotes {

// Values beyond this share of full scale, either way, are most likely read wrongly.
constexpr double ImplausiblePercent = 150.0;

QStringList of(const Recording &recording);

} // namespace LoadNotes

#endif
