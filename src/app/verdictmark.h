#ifndef VERDICTMARK_H
#define VERDICTMARK_H

#include <QLabel>

struct ProcedureResult;

// The verdict beside the diagram: "✔ PASS" on green or "✘ FAIL: 2 of 5 checks failed" on red,
// readable without the colours. It sits in the diagram's upper right corner, above the plotting
// area (where the axis label cannot run into it), and is hidden while there is no procedure with
// checks or no recording.
class VerdictMark : public QLabel
{
    Q_OBJECT

public:
    explicit VerdictMark(QWidget *plot);

    void showResult(const ProcedureResult &result);
    // No verdict yet, and why: grey, so it is not taken for one.
    void showPending(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};

#endif // VERDICTMARK_H
