#include "windowactions.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QPushButton>

WindowActions::WindowActions(QMainWindow *window, Ui::MainWindow *ui) : QObject(window)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };

    addButtonAction(window, "actionOpenRecording", tr("Open Recording..."), ui->loadDiag)
        ->setShortcuts(standardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    auto *save = new QAction(tr("Save Template"), window);
    save->setObjectName(QStringLiteral("actionSaveTemplate"));
    save->setShortcuts(standardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &WindowActions::saveRequested);
    window->addAction(save);
    addButtonAction(window, "actionSaveTemplateAs", tr("Save Template As..."), ui->saveTempl)
        ->setShortcuts(standardKeys(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    addButtonAction(window, "actionLoadTemplate", tr("Load Template..."), ui->loadTempl)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    addButtonAction(window, "actionMeasureToReport", tr("Insert Measurement Table"),
                    ui->measureToReport)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    addButtonAction(window, "actionQuit", tr("Quit"), ui->quitButton)
        ->setShortcuts(standardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));

    // The form's two spare actions serve the diagram and PDF buttons.
    connect(ui->actionInsert_Plot, &QAction::triggered, ui->diagToPDF, &QPushButton::click);
    connect(ui->actionSave_Document, &QAction::triggered, ui->savePDF, &QPushButton::click);
    ui->actionInsert_Plot->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // Ctrl+P prints (ReportPrinting); the PDF has a key of its own.
    ui->actionSave_Document->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));

    ui->actionTextBold->setShortcuts(standardKeys(QKeySequence::Bold, Qt::CTRL | Qt::Key_B));
    ui->actionTextItalic->setShortcuts(standardKeys(QKeySequence::Italic, Qt::CTRL | Qt::Key_I));
    ui->actionTextUnderline->setShortcuts(
        standardKeys(QKeySequence::Underline, Qt::CTRL | Qt::Key_U));
    ui->actionAlignLeft->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    ui->actionAlignCenter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ui->actionAlignRight->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ui->actionImportImage->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));

    auto *undo = new QAction(tr("Undo"), window);
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcuts(standardKeys(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z));
    undo->setEnabled(false);
    connect(undo, &QAction::triggered, ui->textEdit, &QTextEdit::undo);
    connect(ui->textEdit, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
    auto *redo = new QAction(tr("Redo"), window);
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts(standardKeys(QKeySequence::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setEnabled(false);
    connect(redo, &QAction::triggered, ui->textEdit, &QTextEdit::redo);
    connect(ui->textEdit, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);

    // On the window as well as the tool bar, so the shortcuts do not depend
    // on where (or whether) the tool bar shows the actions.
    window->addActions({ui->actionInsert_Plot, ui->actionSave_Document, ui->actionTextBold,
                        ui->actionTextItalic, ui->actionTextUnderline, ui->actionAlignLeft,
                        ui->actionAlignCenter, ui->actionAlignRight, ui->actionImportImage, undo,
                        redo});

    // Text fields have key bindings of their own that would otherwise win
    // over these shortcuts (on X11 Ctrl+E moves to the line's end and Ctrl+U
    // deletes the line). Undo and redo stay with the field that has the focus.
    for (QAction *action : window->actions())
        if (action != undo && action != redo)
            windowKeys += action->shortcuts();
    qApp->installEventFilter(this);
}

QList<QKeySequence> WindowActions::standardKeys(QKeySequence::StandardKey key, int fallback)
{
    // The standard key where this platform has one; some (Quit on some
    // platforms) have none, and the documented key is used then.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    const QKeySequence documented(fallback);
    if (!keys.contains(documented))
        keys.append(documented);
    return keys;
}

bool WindowActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != parent())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(int(key->modifiers() & ~Qt::KeypadModifier) | key->key());
    // Consumed without being accepted: the field does not claim the key, so
    // the window's shortcut runs.
    return windowKeys.contains(pressed);
}

QAction *WindowActions::addButtonAction(QMainWindow *window, const char *objectName,
                                        const QString &text, QPushButton *button)
{
    auto *action = new QAction(text, window);
    action->setObjectName(QLatin1String(objectName));
    connect(action, &QAction::triggered, button, &QPushButton::click);
    window->addAction(action);
    return action;
}
