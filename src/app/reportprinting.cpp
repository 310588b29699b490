#include "reportprinting.h"

#include "pagefurniture.h"
#include "pictureobject.h"
#include "reportoutput.h"
#include "reportpages.h"
#include "windowactions.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

namespace {

QString withShortcut(const QString &text, const QAction *action)
{
    return QStringLiteral("%1 (%2)").arg(text,
                                         action->shortcut().toString(QKeySequence::NativeText));
}

} // namespace

ReportPrinting::ReportPrinting(QMainWindow *window, QToolBar *bar, const ReportOutput *output)
    : QObject(window), m_window(window), m_output(output)
{
    setObjectName(QStringLiteral("reportPrinting"));
    m_preview = new QAction(tr("Preview"), window);
    m_preview->setObjectName(QStringLiteral("actionPrintPreview"));
    m_preview->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    m_preview->setToolTip(withShortcut(tr("Show the report's pages as they print"), m_preview));
    m_print = new QAction(tr("Print..."), window);
    m_print->setObjectName(QStringLiteral("actionPrint"));
    m_print->setShortcuts(WindowActions::standardKeys(QKeySequence::Print, Qt::CTRL | Qt::Key_P));
    m_print->setToolTip(withShortcut(tr("Print the report"), m_print));
    window->addAction(m_preview);
    window->addAction(m_print);
    bar->addAction(m_preview);
    bar->addAction(m_print);
    connect(m_preview, &QAction::triggered, this, &ReportPrinting::preview);
    connect(m_print, &QAction::triggered, this, &ReportPrinting::print);
}

bool ReportPrinting::paint(QPrinter *printer)
{
    ReportOutput::Prepared report;
    QString error;
    if (!m_output->prepare(&report, &error)) {
        QMessageBox::warning(m_window, tr("Print"),
                             tr("The report was not printed.\n%1").arg(error));
        return false;
    }
    // As for the PDF: pictures kept inside the page.
    PictureObject pictures;
    QObject *imageHandler = PictureObject::install(report.document, &pictures);
    ReportPages::print(report.document, printer,
                       PageFurniture::forReport(report.document, report.fields));
    if (imageHandler)
        report.document->documentLayout()->registerHandler(QTextFormat::ImageObject, imageHandler);
    return true;
}

void ReportPrinting::print()
{
    QPrinter printer(QPrinter::ScreenResolution);
    ReportPages::setUp(&printer);
    QPrintDialog dialog(&printer, m_window);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    paint(&printer);
}

void ReportPrinting::preview()
{
    QPrinter printer(QPrinter::ScreenResolution);
    ReportPages::setUp(&printer);
    QPrintPreviewDialog dialog(&printer, m_window);
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &ReportPrinting::paint);
    dialog.exec();
}
