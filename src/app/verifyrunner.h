#ifndef VERIFYRUNNER_H
#define VERIFYRUNNER_H

#include <QCoreApplication>
#include <QString>

class QTextStream;
struct CommandLine;

// tracebook --verify REPORT.pdf: checks a report's PDF against what it carries. The embedded
// recording must have the SHA-256 the report gives and the report ID must follow from it; the
// values of the fields the template printed must stand in the page text; and when the template
// is at hand (--template, else where the report was made from it) with the SHA-256 the report
// gives, the report is made again from the embedded recording and its fields and page text
// must be the same. Prints what matched or what differs; 0 when nothing differs, 1 otherwise.
class VerifyRunner
{
    Q_DECLARE_TR_FUNCTIONS(VerifyRunner)

public:
    static int run(const CommandLine &commandLine, QTextStream &out, QTextStream &err);

private:
    VerifyRunner() = delete;
};

#endif // VERIFYRUNNER_H
