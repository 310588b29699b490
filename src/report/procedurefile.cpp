/*
 * Converts a test procedure to JSON and back. Writing is a plain walk over the procedure with
 * small helpers for time points and the reference. Reading runs the objects through one Reader,
 * whose methods return false at the first problem and leave its message in error; fromJson passes
 * that on and stops. It fills a local procedure and hands it over only when everything was
 * accepted. Windows have to be read before checks, since a check names its window. An entry added
 * on the writing side needs its counterpart in the reader, which refuses keys it does not know.
 */
#include "procedurefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// A file is recognised by this key holding the version number. fromJson refuses other values, so
// raising the version turns away files written before.
const QString formatKey = QStringLiteral("tracebookProcedure");
constexpr int formatVersion = 1;

// Channels count from 0 in memory and from P1 in the file; Reader::channel reverses this, so P3 is
// read as 2.
QString channelText(int channel)
{
    return QStringLiteral("P%1").arg(channel + 1);
}

// The key alone tells the kinds apart when read back: timeMs for a fixed time, durationMs for a
// duration, event for a crossing. Fixed and Duration keep their number in the same member, timeMs.
// The function recurses through after, so a chain of events nests as deep in the JSON as in
// memory.
QJsonObject timePointJson(const TimePoint &point)
{
    QJsonObject object;
    switch (point.kind) {
    case TimePoint::Fixed:
        object.insert(QStringLiteral("timeMs"), point.timeMs);
        break;
    case TimePoint::Duration:
        object.insert(QStringLiteral("durationMs"), point.timeMs);
        break;
    case TimePoint::Crossing: {
        QJsonObject event{{QStringLiteral("channel"), channelText(point.channel)},
                          {QStringLiteral("direction"),
                           point.rising ? QStringLiteral("up") : QStringLiteral("down")},
                          {QStringLiteral("level"), point.level}};
        if (point.after)
            event.insert(QStringLiteral("after"), timePointJson(*point.after));
        object.insert(QStringLiteral("event"), event);
        // A zero offset is left out, which the reader accepts because the entry is optional.
        if (point.offsetMs != 0)
            object.insert(QStringLiteral("offsetMs"), point.offsetMs);
        break;
    }
    }
    return object;
}

QJsonObject referenceJson(const ReferenceSettings &reference)
{
    QJsonObject object{{QStringLiteral("file"), reference.file}};
    // Only the inner event object is stored; Reader::reference wraps it again before parsing. The
    // reference's own shift goes into offsetMs beside it.
    if (reference.byEvent) {
        TimePoint event = reference.event;
        event.offsetMs = 0;
        object.insert(QStringLiteral("alignEvent"),
                      timePointJson(event).value(QStringLiteral("event")));
    }
    if (reference.offsetMs != 0)
        object.insert(QStringLiteral("offsetMs"), reference.offsetMs);
    QJsonArray bands;
    for (int i = 0; i < 4; ++i) {
        const ToleranceBand &band = reference.bands[i];
        // The reader refuses a band without width, so an empty one must not be written.
        if (band.isEmpty())
            continue;
        QJsonObject b{{QStringLiteral("channel"), channelText(i)}};
        if (band.absolute != 0)
            b.insert(QStringLiteral("absolute"), band.absolute);
        if (band.percentFullScale != 0)
            b.insert(QStringLiteral("percentFullScale"), band.percentFullScale);
        if (band.percentReference != 0)
            b.insert(QStringLiteral("percentReference"), band.percentReference);
        bands.append(b);
    }
    object.insert(QStringLiteral("bands"), bands);
    return object;
}

// Reads objects strictly: every key known, every value of its type, numbers finite.
class Reader
{
public:
    QString error;

    // Turns a misspelt optional entry into an error, where it would otherwise be ignored
    // unnoticed. The quoted key is cut to MaxNameLength so a huge one cannot swell the message.
    bool keysOnly(const QJsonObject &object, const QStringList &known, const QString &where)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                return fail(ProcedureFile::tr("%1 has an unknown entry \"%2\"")
                                .arg(where, it.key().left(ProcedureFile::MaxNameLength)));
        return true;
    }

    // A missing key gives an undefined value and fails like a wrong type, so callers test
    // contains() first for optional entries. On failure *value keeps what it held.
    bool number(const QJsonObject &object, const QString &key, const QString &where, double *value)
    {
        const QJsonValue v = object.value(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(ProcedureFile::tr("%1: \"%2\" must be a number").arg(where, key));
        *value = v.toDouble();
        return true;
    }

    // A missing key fails here too, but an empty text passes; callers that need more test it
    // themselves, as fromJson does for window names. Control characters such as tabs and line
    // breaks are refused. *value is already set when the length or character test fails, so it
    // counts only after a true result.
    bool text(const QJsonObject &object, const QString &key, const QString &where, QString *value)
    {
        const QJsonValue v = object.value(key);
        if (!v.isString())
            return fail(ProcedureFile::tr("%1: \"%2\" must be a text").arg(where, key));
        *value = v.toString();
        if (value->size() > ProcedureFile::MaxNameLength)
            return fail(ProcedureFile::tr("%1: \"%2\" is longer than %3 characters")
                            .arg(where, key)
                            .arg(ProcedureFile::MaxNameLength));
        for (const QChar c : *value)
            if (c.category() == QChar::Other_Control)
                return fail(
                    ProcedureFile::tr("%1: \"%2\" holds a control character").arg(where, key));
        return true;
    }

    bool channel(const QJsonObject &object, const QString &where, int *channel)
    {
        QString name;
        if (!text(object, QStringLiteral("channel"), where, &name))
            return false;
        // The position in this list is the channel index: P1 gives 0, P4 gives 3. An unknown name
        // gives -1, which must not get past the test below, as reference() indexes its bands with
        // the result.
        static const QStringList names = {"P1", "P2", "P3", "P4"};
        *channel = names.indexOf(name);
        if (*channel < 0)
            return fail(
                ProcedureFile::tr("%1: channel \"%2\" is not one of P1 to P4").arg(where, name));
        return true;
    }

    // Reads one of three shapes, chosen by which key is present. isEnd allows a duration; depth
    // counts the events already passed on the way down. *point may be half filled after a failure.
    bool timePoint(const QJsonValue &value, const QString &where, bool isEnd, int depth,
                   TimePoint *point)
    {
        if (!value.isObject())
            return fail(ProcedureFile::tr("%1 must be an object").arg(where));
        const QJsonObject object = value.toObject();
        *point = TimePoint(); // nothing of a default survives into what was read
        // An object with both timeMs and event lands here and is refused, because keysOnly knows
        // just timeMs in this branch.
        if (object.contains(QStringLiteral("timeMs"))) {
            point->kind = TimePoint::Fixed;
            return keysOnly(object, {"timeMs"}, where) &&
                   number(object, QStringLiteral("timeMs"), where, &point->timeMs);
        }
        if (object.contains(QStringLiteral("durationMs"))) {
            if (!isEnd)
                return fail(ProcedureFile::tr("%1: only an end can be a duration").arg(where));
            point->kind = TimePoint::Duration;
            if (!keysOnly(object, {"durationMs"}, where) ||
                !number(object, QStringLiteral("durationMs"), where, &point->timeMs))
                return false;
            if (point->timeMs < 0)
                return fail(ProcedureFile::tr("%1: the duration is negative").arg(where));
            return true;
        }
        if (!object.contains(QStringLiteral("event")))
            return fail(
                ProcedureFile::tr("%1 needs \"timeMs\", \"event\" or \"durationMs\"").arg(where));
        // Depth starts at 0, so a chain of MaxEventChain events is accepted and one more is
        // refused, which also bounds the recursion. A fixed time at the end of the chain has
        // returned above and does not count.
        if (depth >= ProcedureFile::MaxEventChain)
            return fail(ProcedureFile::tr("%1: events are chained more than %2 deep")
                            .arg(where)
                            .arg(ProcedureFile::MaxEventChain));
        point->kind = TimePoint::Crossing;
        if (!keysOnly(object, {"event", "offsetMs"}, where))
            return false;
        if (object.contains(QStringLiteral("offsetMs")) &&
            !number(object, QStringLiteral("offsetMs"), where, &point->offsetMs))
            return false;
        const QJsonValue eventValue = object.value(QStringLiteral("event"));
        const QString eventWhere = where + QStringLiteral(" event");
        if (!eventValue.isObject())
            return fail(ProcedureFile::tr("%1 must be an object").arg(eventWhere));
        const QJsonObject event = eventValue.toObject();
        QString direction;
        if (!keysOnly(event, {"channel", "direction", "level", "after"}, eventWhere) ||
            !channel(event, eventWhere, &point->channel) ||
            !text(event, QStringLiteral("direction"), eventWhere, &direction) ||
            !number(event, QStringLiteral("level"), eventWhere, &point->level))
            return false;
        if (direction != QLatin1String("up") && direction != QLatin1String("down"))
            return fail(
                ProcedureFile::tr("%1: direction must be \"up\" or \"down\"").arg(eventWhere));
        point->rising = direction == QLatin1String("up");
        // The nested point may be a fixed time or another event but not a duration, hence false
        // for isEnd. It is attached only once it has been read completely.
        if (event.contains(QStringLiteral("after"))) {
            auto after = std::make_shared<TimePoint>();
            if (!timePoint(event.value(QStringLiteral("after")),
                           eventWhere + QStringLiteral(" after"), false, depth + 1, after.get()))
                return false;
            point->after = after;
        }
        return true;
    }

    // Reads into a fresh ReferenceSettings, so entries left out keep their defaults. The file name
    // is required; alignment, offset and bands are optional.
    bool reference(const QJsonValue &value, ReferenceSettings *reference)
    {
        const QString where = ProcedureFile::tr("the reference");
        if (!value.isObject())
            return fail(ProcedureFile::tr("%1 must be an object").arg(where));
        const QJsonObject object = value.toObject();
        *reference = ReferenceSettings();
        if (!keysOnly(object, {"file", "alignEvent", "offsetMs", "bands"}, where))
            return false;
        // Not read through text(): a file name has its own length limit and must not be empty.
        const QJsonValue file = object.value(QStringLiteral("file"));
        if (!file.isString() || file.toString().isEmpty())
            return fail(ProcedureFile::tr("%1: \"file\" must be a file name").arg(where));
        reference->file = file.toString();
        if (reference->file.size() > ProcedureFile::MaxFileNameLength)
            return fail(ProcedureFile::tr("%1: \"file\" is longer than %2 characters")
                            .arg(where)
                            .arg(ProcedureFile::MaxFileNameLength));
        for (const QChar c : qAsConst(reference->file))
            if (c.category() == QChar::Other_Control)
                return fail(ProcedureFile::tr("%1: \"file\" holds a control character").arg(where));
        if (object.contains(QStringLiteral("offsetMs")) &&
            !number(object, QStringLiteral("offsetMs"), where, &reference->offsetMs))
            return false;
        if (object.contains(QStringLiteral("alignEvent"))) {
            reference->byEvent = true;
            // Wrapping lets timePoint do the reading. As the wrapper holds nothing but event, an
            // alignment cannot be a fixed time or a duration, nor carry an offset of its own.
            const QJsonObject wrapped{{QStringLiteral("event"), object.value("alignEvent")}};
            if (!timePoint(wrapped, where + ProcedureFile::tr(" alignment"), false, 0,
                           &reference->event))
                return false;
        }
        const QJsonValue bands = object.value(QStringLiteral("bands"));
        if (!bands.isUndefined() && !bands.isArray())
            return fail(ProcedureFile::tr("%1: \"bands\" must be a list").arg(where));
        // An absent list becomes an empty array here, which gives a reference without bands.
        const QJsonArray list = bands.toArray();
        if (list.size() > 4)
            return fail(ProcedureFile::tr("%1 has more than 4 bands").arg(where));
        // Catches a second band for a channel, which would otherwise write over the first.
        bool seen[4] = {};
        for (int i = 0; i < list.size(); ++i) {
            const QString bandWhere = ProcedureFile::tr("band %1 of the reference").arg(i + 1);
            if (!list.at(i).isObject())
                return fail(ProcedureFile::tr("%1 must be an object").arg(bandWhere));
            const QJsonObject b = list.at(i).toObject();
            int ch = 0;
            if (!keysOnly(b, {"channel", "absolute", "percentFullScale", "percentReference"},
                          bandWhere) ||
                !channel(b, bandWhere, &ch))
                return false;
            if (seen[ch])
                return fail(
                    ProcedureFile::tr("%1: P%2 has a band already").arg(bandWhere).arg(ch + 1));
            seen[ch] = true;
            ToleranceBand &band = reference->bands[ch];
            // Each pointer leads into the band itself, so number() fills the field directly. Parts
            // not in the file keep their defaults, and the three may be combined.
            const std::pair<const char *, double *> parts[] = {
                {"absolute", &band.absolute},
                {"percentFullScale", &band.percentFullScale},
                {"percentReference", &band.percentReference}};
            for (const auto &[key, target] : parts) {
                if (!b.contains(QLatin1String(key)))
                    continue;
                if (!number(b, QLatin1String(key), bandWhere, target))
                    return false;
                if (*target < 0)
                    return fail(ProcedureFile::tr("%1: \"%2\" is negative").arg(bandWhere, key));
            }
            // Needed because a band of explicit zeros, or one with a channel alone, passes the
            // tests above.
            if (band.isEmpty())
                return fail(ProcedureFile::tr("%1 has no width").arg(bandWhere));
        }
        return true;
    }

    // Returns false so that callers can report and leave in one statement. The first message
    // stays, even if a later failure is reported.
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
};

} // namespace

// Window names become part of field names such as hold.P1.drop, so a dot is not allowed. An empty
// name fails because the pattern wants a first letter.
bool ProcedureFile::isValidWindowName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]*$"));
    return name.size() <= MaxNameLength && pattern.match(name).hasMatch();
}

// The rules on names, limits and chain depth are applied when reading, not here.
QByteArray ProcedureFile::toJson(const TestProcedure &procedure)
{
    QJsonArray windows;
    for (const ProcedureWindow &w : procedure.windows)
        windows.append(QJsonObject{{QStringLiteral("name"), w.name},
                                   {QStringLiteral("start"), timePointJson(w.start)},
                                   {QStringLiteral("end"), timePointJson(w.end)}});
    QJsonArray checks;
    for (const ProcedureCheck &c : procedure.checks) {
        QJsonObject object{{QStringLiteral("name"), c.name},
                           {QStringLiteral("window"), c.window},
                           {QStringLiteral("channel"), channelText(c.channel)},
                           {QStringLiteral("measurement"), WindowMeasurement::name(c.measurement)}};
        // The reader demands a level for this measurement only, so the others are written without
        // one.
        if (c.measurement == WindowMeasurement::TimeAbove)
            object.insert(QStringLiteral("level"), c.level);
        if (c.lower)
            object.insert(QStringLiteral("lower"), *c.lower);
        if (c.upper)
            object.insert(QStringLiteral("upper"), *c.upper);
        checks.append(object);
    }
    QJsonObject root{{formatKey, formatVersion},
                     {QStringLiteral("windows"), windows},
                     {QStringLiteral("checks"), checks}};
    if (!procedure.reference.isEmpty())
        root.insert(QStringLiteral("reference"), referenceJson(procedure.reference));
    if (!procedure.summaryColumns.isEmpty())
        root.insert(QStringLiteral("summaryColumns"),
                    QJsonArray::fromStringList(procedure.summaryColumns));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ProcedureFile::fromJson(const QByteArray &json, TestProcedure *procedure, QString *errorString)
{
    auto refuse = [errorString](const QString &why) {
        if (errorString)
            *errorString = why;
        return false;
    };
    // Tested before parsing, so an oversized input costs no parse.
    if (json.size() > MaxBytes)
        return refuse(tr("the procedure is larger than %1 KB").arg(MaxBytes / 1024));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(tr("the procedure is not JSON: %1 at byte %2")
                          .arg(parseError.errorString())
                          .arg(parseError.offset));
    if (!document.isObject())
        return refuse(tr("the procedure is not a JSON object"));
    const QJsonObject root = document.object();
    // toInt(-1) turns a missing, textual or fractional version into -1, which never matches. This
    // comes before the test for unknown entries so that a file of another version is reported as
    // such and not for a key it may add.
    if (root.value(formatKey).toInt(-1) != formatVersion)
        return refuse(tr("the procedure's \"%1\" is not %2").arg(formatKey).arg(formatVersion));

    Reader reader;
    TestProcedure read;
    if (!reader.keysOnly(root, {formatKey, "windows", "checks", "reference", "summaryColumns"},
                         tr("the procedure")))
        return refuse(reader.error);
    if (root.contains(QStringLiteral("summaryColumns"))) {
        const QJsonValue value = root.value(QStringLiteral("summaryColumns"));
        const QJsonArray columns = value.toArray();
        // toArray() gives an empty list for a value of another type, so isArray() is what refuses
        // it.
        if (!value.isArray() || columns.size() > MaxSummaryColumns)
            return refuse(tr("\"summaryColumns\" must be a list of at most %1 field names")
                              .arg(MaxSummaryColumns));
        for (int i = 0; i < columns.size(); ++i) {
            QString name;
            // text() looks up a key in an object, so each column is put into one to get the same
            // tests of type, length and control characters.
            const QJsonObject holder{{QStringLiteral("column"), columns.at(i)}};
            if (!reader.text(holder, QStringLiteral("column"), tr("summary column %1").arg(i + 1),
                             &name))
                return refuse(reader.error);
            read.summaryColumns << name;
        }
    }
    if (root.contains(QStringLiteral("reference")) &&
        !reader.reference(root.value(QStringLiteral("reference")), &read.reference))
        return refuse(reader.error);
    const QJsonArray windows = root.value(QStringLiteral("windows")).toArray();
    const QJsonArray checks = root.value(QStringLiteral("checks")).toArray();
    if (windows.size() > MaxWindows)
        return refuse(tr("the procedure has more than %1 windows").arg(MaxWindows));
    if (checks.size() > MaxChecks)
        return refuse(tr("the procedure has more than %1 checks").arg(MaxChecks));

    // Names accepted so far, compared with case: Hold and hold are two windows. The set catches
    // duplicates in this loop, and the checks below look up their window in it.
    QSet<QString> names;
    for (int i = 0; i < windows.size(); ++i) {
        const QString where = tr("window %1").arg(i + 1);
        if (!windows.at(i).isObject())
            return refuse(tr("%1 must be an object").arg(where));
        const QJsonObject object = windows.at(i).toObject();
        ProcedureWindow w;
        if (!reader.keysOnly(object, {"name", "start", "end"}, where) ||
            !reader.text(object, QStringLiteral("name"), where, &w.name) ||
            !reader.timePoint(object.value(QStringLiteral("start")), where + tr(" start"), false, 0,
                              &w.start) ||
            !reader.timePoint(object.value(QStringLiteral("end")), where + tr(" end"), true, 0,
                              &w.end))
            return refuse(reader.error);
        // text() lets through an empty name or one with spaces; this is what refuses them.
        if (!isValidWindowName(w.name))
            return refuse(tr("%1: the name \"%2\" is not letters, digits, '_' or '-' starting "
                             "with a letter")
                              .arg(where, w.name));
        if (names.contains(w.name))
            return refuse(tr("%1: the name \"%2\" is used twice").arg(where, w.name));
        names.insert(w.name);
        read.windows.append(w);
    }
    for (int i = 0; i < checks.size(); ++i) {
        const QString where = tr("check %1").arg(i + 1);
        if (!checks.at(i).isObject())
            return refuse(tr("%1 must be an object").arg(where));
        const QJsonObject object = checks.at(i).toObject();
        ProcedureCheck c;
        QString measurement;
        if (!reader.keysOnly(
                object, {"name", "window", "channel", "measurement", "level", "lower", "upper"},
                where) ||
            !reader.text(object, QStringLiteral("name"), where, &c.name) ||
            !reader.text(object, QStringLiteral("window"), where, &c.window) ||
            !reader.channel(object, where, &c.channel) ||
            !reader.text(object, QStringLiteral("measurement"), where, &measurement))
            return refuse(reader.error);
        const int kind = WindowMeasurement::kindFromName(measurement);
        // kindFromName reports an unknown name as a negative number, which must not reach the cast
        // to Kind.
        if (kind < 0)
            return refuse(tr("%1: \"%2\" is not a measurement (one of %3)")
                              .arg(where, measurement,
                                   WindowMeasurement::names().join(QStringLiteral(", "))));
        c.measurement = WindowMeasurement::Kind(kind);
        if (!names.contains(c.window))
            return refuse(tr("%1: there is no window named \"%2\"").arg(where, c.window));
        // Scratch for both limits. A limit is set only when its key is present, so a lower limit
        // of 0 differs from having none.
        double value = 0;
        // A level is accepted with every measurement but required for TimeAbove alone.
        if (object.contains(QStringLiteral("level"))) {
            if (!reader.number(object, QStringLiteral("level"), where, &c.level))
                return refuse(reader.error);
        } else if (c.measurement == WindowMeasurement::TimeAbove) {
            return refuse(tr("%1: %2 needs a \"level\"")
                              .arg(where, WindowMeasurement::name(WindowMeasurement::TimeAbove)));
        }
        if (object.contains(QStringLiteral("lower"))) {
            if (!reader.number(object, QStringLiteral("lower"), where, &value))
                return refuse(reader.error);
            c.lower = value;
        }
        if (object.contains(QStringLiteral("upper"))) {
            if (!reader.number(object, QStringLiteral("upper"), where, &value))
                return refuse(reader.error);
            c.upper = value;
        }
        if (!c.lower && !c.upper)
            return refuse(tr("%1 has neither a lower nor an upper limit").arg(where));
        // Equal limits pass: 5 to 5 is accepted, 6 to 5 is refused. With a single limit there is
        // nothing to compare.
        if (c.lower && c.upper && *c.lower > *c.upper)
            return refuse(tr("%1: its lower limit is above its upper limit").arg(where));
        read.checks.append(c);
    }
    *procedure = read;
    return true;
}
