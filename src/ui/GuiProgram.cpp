#include "GuiProgram.h"

#include "Form2.h"

GuiProgram::GuiProgram(Prompts& prompts, ProgramEnd::Quit quit, LinkSettings settings)
    : m_programEnd(m_files, m_MSComm1, std::move(quit)), m_form2([this] {
          auto form = std::make_unique<Form2>(&m_form1);
          QObject::connect(form.get(), &Form2::terminated, [this] { m_programEnd.end(); });
          return form;
      }),
      m_targetSelection(prompts, m_files, m_form1),
      m_driver(DumpContext{m_MSComm1, m_files, prompts, m_pump, m_programEnd, m_form2, m_form1},
               settings)
{
    m_form1.setHandlers([this] { m_lastDump = m_driver.Command1_Click(); },
                        [this] { m_targetSelection.Text1_Click(); },
                        [this] { return m_targetSelection.CommonDialog1().fileName; });
    QObject::connect(&m_form1, &Form1::terminated, [this] { m_programEnd.end(); });
}
