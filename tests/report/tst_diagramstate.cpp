/*
 * Checks how a diagram's state is written to JSON and read back. Valid states must survive the
 * trip unchanged and give the same bytes when written again, while malformed input is refused and
 * leaves the target untouched. Most rows of bad input are made by replacing text in valid output,
 * so they depend on the exact form that toJson() writes. The time axis has tests of its own,
 * because its key may be missing and is left out when the option is off.
 */
#include "diagramstate.h"

#include <QtTest>

#include <limits>

// QTest::addColumn() and QFETCH need the type known to the meta type system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(DiagramState)

class TestDiagramState : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
    void timeAxisKey_data();
    void timeAxisKey();
};

void TestDiagramState::roundTrip_data()
{
    QTest::addColumn<DiagramState>("state");

    QTest::newRow("default") << DiagramState();
    DiagramState cursors;
    cursors.timeFromMs = 1200;
    cursors.timeToMs = 61200.5;
    cursors.valueFrom = -3.25;
    cursors.valueTo = 101;
    cursors.legend = false;
    // Neither sorted nor free of duplicates: 1500 appears first and last, so sorting or merging
    // the cursors on the way would be noticed.
    cursors.cursorTimesMs = {1500, 30000.125, 1500};
    QTest::newRow("ranges, legend off, cursors in placing order") << cursors;
    DiagramState awkward;
    awkward.timeFromMs = 0.1;
    awkward.timeToMs = 1e15 / 3;
    // The largest finite magnitude and the smallest denormal, which a fixed number of decimals
    // would lose.
    awkward.valueFrom = -std::numeric_limits<double>::max();
    awkward.valueTo = std::numeric_limits<double>::denorm_min();
    // Exactly as many cursors as allowed must still be read; refused_data() goes one beyond.
    awkward.cursorTimesMs = QVector<double>(DiagramState::maxCursors, 2.0 / 3);
    QTest::newRow("numbers that need every digit") << awkward;
    DiagramState timeAxis = cursors;
    timeAxis.timeAxis = true;
    QTest::newRow("time axis on") << timeAxis;
}

void TestDiagramState::roundTrip()
{
    QFETCH(DiagramState, state);
    const QByteArray json = state.toJson();
    // Without these characters the text can stand inside XML unescaped and on a single line.
    QVERIFY(!json.contains('<') && !json.contains('&') && !json.contains('\n'));
    DiagramState read;
    // Starts from the opposite value, so a reader that skips the legend key fails the comparison.
    read.legend = !state.legend;
    QVERIFY2(DiagramState::fromJson(json, &read), json.constData());
    QCOMPARE(read, state);
    // Writing is repeatable: equal states give equal bytes.
    QCOMPARE(read.toJson(), json);
}

void TestDiagramState::refused_data()
{
    QTest::addColumn<QByteArray>("json");

    // The rows below change one spot of this valid text. Should toJson() ever write it
    // differently, replace() would find nothing, the text would stay valid, and refused() would
    // fail rather than pass unnoticed.
    const QByteArray good = DiagramState().toJson();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("Tracebook diagram");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("other version")
        << QByteArray(good).replace("\"tracebookDiagram\":1", "\"tracebookDiagram\":2");
    QTest::newRow("time range missing") << QByteArray(good).replace("timeMs", "time");
    QTest::newRow("value range of one number")
        << QByteArray(good).replace("\"value\":[0,0]", "\"value\":[0]");
    QTest::newRow("text for a number")
        << QByteArray(good).replace("\"value\":[0,0]", "\"value\":[0,\"5\"]");
    QTest::newRow("legend not a truth value")
        << QByteArray(good).replace("\"legend\":true", "\"legend\":1");
    QTest::newRow("cursor not a number")
        << QByteArray(good).replace("\"cursorsMs\":[]", "\"cursorsMs\":[null]");
    // Starts with one entry and adds maxCursors more, which makes one too many.
    QByteArray many = "[0";
    for (int i = 0; i < DiagramState::maxCursors; ++i)
        many += ",1";
    QTest::newRow("too many cursors")
        << QByteArray(good).replace("\"cursorsMs\":[]", "\"cursorsMs\":" + many + "]");
    // The key may be missing, but when present it must be a real truth value: neither 1 nor the
    // text "true" will do.
    QTest::newRow("time axis not a truth value")
        << QByteArray(good).replace("\"legend\":true", "\"legend\":true,\"timeAxis\":1");
    QTest::newRow("time axis as text")
        << QByteArray(good).replace("\"legend\":true", "\"legend\":true,\"timeAxis\":\"true\"");
}

void TestDiagramState::refused()
{
    QFETCH(QByteArray, json);
    DiagramState state;
    // Values unlike the defaults, so that a refusal which has already reset or filled part of the
    // state is caught.
    state.timeToMs = 42;
    state.cursorTimesMs = {7};
    const DiagramState before = state;
    QVERIFY(!DiagramState::fromJson(json, &state));
    QCOMPARE(state, before);
}

// The time axis key is optional: diagrams stored before it existed read as sample numbers, and a
// state without the option writes exactly what they hold.
void TestDiagramState::timeAxisKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<QByteArray>("written");

    // The keys stand in alphabetical order, as toJson() has to write them for the byte comparison.
    // That is why timeAxis is inserted right before timeMs in the rows below.
    const QByteArray old = "{\"cursorsMs\":[250],\"legend\":false,\"timeMs\":[0,1000],"
                           "\"tracebookDiagram\":1,\"value\":[0,101]}";
    QTest::newRow("stored before the option") << old << false << old;
    QTest::newRow("on") << QByteArray(old).replace("\"timeMs\"", "\"timeAxis\":true,\"timeMs\"")
                        << true
                        << QByteArray(old).replace("\"timeMs\"", "\"timeAxis\":true,\"timeMs\"");
    // An explicit false is accepted but not written back, so the output equals the text without
    // the key.
    QTest::newRow("off, written out")
        << QByteArray(old).replace("\"timeMs\"", "\"timeAxis\":false,\"timeMs\"") << false << old;
}

void TestDiagramState::timeAxisKey()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, timeAxis);
    QFETCH(QByteArray, written);

    DiagramState state;
    // Set to the opposite first: a missing key has to reset the option to false, not leave it as
    // it was.
    state.timeAxis = !timeAxis;
    QVERIFY(DiagramState::fromJson(json, &state));
    QCOMPARE(state.timeAxis, timeAxis);
    QCOMPARE(state.legend, false);
    QCOMPARE(state.cursorTimesMs, QVector<double>{250});
    QCOMPARE(state.toJson(), written);
}

QTEST_MAIN(TestDiagramState)
#include "tst_diagramstate.moc"
