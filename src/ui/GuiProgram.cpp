// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GuiProgram.h"

#include "ui/EndBox.h"
#include "ui/Form2.h"

#include <QtGlobal>

// Builds the windowed program and ties its parts together. The start handler runs the driver and
// keeps its result, while the target handler passes a chosen work file to the dump state the
// driver also uses. The driver reports to the watchers added here, and closing either window ends
// in the same ProgramEnd. The progress window is wired in makeForm2, since it does not exist yet.
GuiProgram::GuiProgram(Prompts& prompts, ProgramEnd::Quit quit, DumpTimings timings,
                       DesktopPresence::Settings desktop, const QString& settingsFile)
    : m_resources(std::move(quit)), m_form2(m_dumpState, [this] { return makeForm2(); }),
      m_targetSelection(prompts, m_resources.files, m_form1), m_remembered(settingsFile, m_form1),
      m_driver(DumpContext{m_resources.port, m_resources.files, prompts, m_resources.pump,
                           m_resources.programEnd, m_dumpState, m_form1},
               timings),
      m_desktop(QStringLiteral(BREVIN_APP_ID), m_dumpState, m_form1, desktop)
{
    m_form1.setHandlers([this] { m_lastDump = m_driver.dump(); },
                        [this] {
                            if (const auto workFile = m_targetSelection.chooseTarget())
                                m_dumpState.setWorkFileName(*workFile);
                        });
    QObject::connect(&m_form1, &Form1::terminated, [this] { m_resources.programEnd.end(); });
    m_stopQuestion.watch(m_form1);
    m_driver.addWatcher(m_stopQuestion);
    m_desktop.setWindows([this] { return QList<QWidget*>{&m_form1, &form2()}; });
    m_driver.addWatcher(m_desktop);
    m_driver.addWatcher(m_progressEnd);
    m_driver.addWatcher(m_remembered);
    m_driver.setDoneDetails(endBoxDetails);
}

void GuiProgram::offerRememberedChoices()
{
    m_remembered.offer(m_form1, m_targetSelection);
}

GuiProgram::~GuiProgram()
{
    // Closed first: bytes still held would make a used work file look empty.
    m_resources.files.closeAll();
    // A failed removal is only logged, as a destructor has no caller to hand the reason to.
    if (const auto failure = m_targetSelection.removeUnusedWorkFile())
        qWarning("brevin: %s", qPrintable(*failure));
}

// The result acts on m_resources.programEnd, so it must be destroyed before this object.
std::unique_ptr<InterruptSignals> GuiProgram::watchStopSignals(QString& error)
{
    constexpr int kInterruptedExit = 130; // as brevin-cli
    return InterruptSignals::install(m_resources.programEnd, kInterruptedExit, error);
}

// Repeats for the progress window what the constructor does for the main one: its closing ends the
// program and the stop question watches it.
std::unique_ptr<Form2> GuiProgram::makeForm2()
{
    auto form = std::make_unique<Form2>(m_dumpState, &m_form1);
    QObject::connect(form.get(), &Form2::terminated, [this] { m_resources.programEnd.end(); });
    m_stopQuestion.watch(*form);
    return form;
}
