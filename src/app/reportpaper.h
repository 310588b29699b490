#ifndef REPORTPAPER_H
#define REPORTPAPER_H

class QTextEdit;

// The report editor shows the page as it prints: black on white, whatever the window's style, so
// the report's coloured texts (dark red, blue) read the same in a dark style as on paper.
class ReportPaper
{
public:
    static void apply(QTextEdit *editor);

private:
    ReportPaper() = delete;
};

#endif // REPORTPAPER_H
