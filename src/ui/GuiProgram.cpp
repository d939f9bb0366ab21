#include "ui/GuiProgram.h"

#include "ui/Form2.h"

GuiProgram::GuiProgram(Prompts& prompts, ProgramEnd::Quit quit, LinkSettings settings,
                       DesktopPresence::Settings desktop)
    : m_resources(std::move(quit)), m_form2([this] {
          auto form = std::make_unique<Form2>(&m_form1);
          QObject::connect(form.get(), &Form2::terminated,
                           [this] { m_resources.programEnd.end(); });
          m_stopQuestion.watch(*form);
          return form;
      }),
      m_targetSelection(prompts, m_resources.files, m_form1),
      m_driver(DumpContext{m_resources.port, m_resources.files, prompts, m_resources.pump,
                           m_resources.programEnd, m_form2, m_form1},
               settings),
      m_desktop(QStringLiteral(BREVIN_APP_ID), m_form2, m_form1, desktop)
{
    m_form1.setHandlers([this] { m_lastDump = m_driver.Command1_Click(); },
                        [this] { m_targetSelection.Text1_Click(); },
                        [this] { return m_targetSelection.CommonDialog1().fileName; });
    QObject::connect(&m_form1, &Form1::terminated, [this] { m_resources.programEnd.end(); });
    m_stopQuestion.watch(m_form1);
    m_driver.addWatcher(m_stopQuestion);
    m_desktop.setWindows([this] { return QList<QWidget*>{&m_form1, &m_form2.form()}; });
    m_driver.addWatcher(m_desktop);
}
