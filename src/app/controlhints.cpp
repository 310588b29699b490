/*
 * Gives the window's buttons and tools their hover texts and accessible names, all looked up in
 * the "MainWindow" translation context. Command buttons and tools go through small tables that
 * pair a widget or action with a phrase, and withKeys() adds the shortcut held by the paired
 * action at that moment. Controls without a readable caption go through describe(), which sets the
 * spoken name and the tip together. Nothing is stored, so a later change of shortcut or language
 * shows only after another call.
 */
#include "controlhints.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>

namespace {

// The name is what a screen reader announces, the tip what hovering shows; setting both in one
// call keeps a control from getting only one of them.
void describe(QWidget *w, const QString &name, const QString &tip)
{
    w->setAccessibleName(name);
    w->setToolTip(tip);
}

// "What it does (Ctrl+Shift+D)": the shortcut read off the action, so the tip cannot go stale.
QString withKeys(const QString &what, const QAction *action)
{
    // A null action and an action without a shortcut both give an empty string, and the tip is
    // then the phrase alone. Of several shortcuts only the first is read.
    const QString keys = action ? action->shortcut().toString(QKeySequence::NativeText) : QString();
    // Both markers are filled in one call, so a percent sign and digit inside the phrase are not
    // taken for a marker. "Bold" with Ctrl+B becomes "Bold (Ctrl+B)".
    return keys.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, keys);
}

} // namespace

void ControlHints::apply(QMainWindow *window, Ui::MainWindow *ui, QComboBox *fontSize)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    // Finds an action by its object name, so renaming one leaves its button's tip without keys
    // instead of failing to compile.
    auto action = [window](const char *name) { return window->findChild<QAction *>(name); };

    // The command buttons, by the window action that presses them.
    const struct
    {
        QPushButton *button;
        const QAction *action;
        QString what;
    } commands[] = {
        {ui->diagToPDF, ui->actionInsert_Plot, tr("Insert the diagram into the report")},
        {ui->measureToReport, action("actionMeasureToReport"),
         tr("Insert the measurement between the last two cursors into the report")},
        {ui->savePDF, ui->actionSave_Document, tr("Save the report as a PDF file")},
        {ui->saveTempl, action("actionSaveTemplateAs"),
         tr("Save the report as a template under a name of your choice")},
        {ui->loadTempl, action("actionLoadTemplate"), tr("Open a report template")},
        {ui->loadDiag, action("actionOpenRecording"), tr("Open a recording")},
        {ui->quitButton, action("actionQuit"), tr("Quit Tracebook")}};
    for (const auto &command : commands)
        command.button->setToolTip(withKeys(command.what, command.action));

    // The tool bar: in words instead of the actions' code names.
    const struct
    {
        QAction *action;
        QString what;
    } tools[] = {{ui->actionImportImage, tr("Import a PNG or JPEG picture into the report")},
                 {ui->actionTextBold, tr("Bold")},
                 {ui->actionTextItalic, tr("Italic")},
                 {ui->actionTextUnderline, tr("Underline")},
                 {ui->actionTextColor, tr("Text colour")},
                 {ui->actionAlignLeft, tr("Align left")},
                 {ui->actionAlignCenter, tr("Centre")},
                 {ui->actionAlignRight, tr("Align right")}};
    // Here the tip is set on the action itself, and the tool buttons that show it take it over.
    // Unlike the commands' actions, these must not be null.
    for (const auto &tool : tools)
        tool.action->setToolTip(withKeys(tool.what, tool.action));

    applyToIcons(ui, fontSize);
}

void ControlHints::applyToIcons(Ui::MainWindow *ui, QComboBox *fontSize)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };

    describe(ui->winFit, tr("Fit view"), tr("Fit the view to the recording's largest value"));
    describe(ui->resetView, tr("Reset view"), tr("Show the whole recording, 0 to 101 %"));
    QPushButton *keys[4] = {ui->p1Button, ui->p2Button, ui->p3Button, ui->p4Button};
    // QT_TRANSLATE_NOOP only marks the words for the translation tools; the lookup happens in the
    // loop. The order must match the buttons above: i = 0 gives "Channel P1 is drawn in red".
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
