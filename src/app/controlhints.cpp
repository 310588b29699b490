#include "controlhints.h"
#include "ui_mainwindow.h"

#include <QComboBox>

namespace {

void describe(QWidget *w, const QString &name, const QString &tip)
{
    w->setAccessibleName(name);
    w->setToolTip(tip);
}

} // namespace

void ControlHints::apply(Ui::MainWindow *ui, QComboBox *fontSize)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };

    describe(ui->winFit, tr("Fit view"), tr("Fit the view to the recording's largest value"));
    describe(ui->resetView, tr("Reset view"), tr("Show the whole recording, 0 to 101 %"));
    QPushButton *keys[4] = {ui->p1Button, ui->p2Button, ui->p3Button, ui->p4Button};
    const char *colours[4] = {
        QT_TRANSLATE_NOOP("MainWindow", "red"), QT_TRANSLATE_NOOP("MainWindow", "blue"),
        QT_TRANSLATE_NOOP("MainWindow", "green"), QT_TRANSLATE_NOOP("MainWindow", "magenta")};
    for (int i = 0; i < 4; ++i)
        describe(keys[i], tr("Colour of channel P%1").arg(i + 1),
                 tr("Channel P%1 is drawn in %2").arg(i + 1).arg(tr(colours[i])));
    describe(ui->sbWidth, tr("Diagram width"),
             tr("Width in pixels of the diagram that PDF<-Diag puts into the report"));
    describe(ui->sbHeight, tr("Diagram height"),
             tr("Height in pixels of the diagram that PDF<-Diag puts into the report"));
    ui->label->setAccessibleName(tr("Diagram size, width by height"));
    describe(fontSize, tr("Font size"), tr("Font size in points"));
}
