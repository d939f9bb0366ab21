#include "ProgramEnd.h"

#include "BinaryFiles.h"
#include "SerialControl.h"

#include <QCoreApplication>

ProgramEnd::ProgramEnd(BinaryFiles& files, SerialControl& port, Quit quit)
    : m_files(files), m_port(port), m_quit(std::move(quit))
{
}

void ProgramEnd::end(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    m_exitCode = exitCode;
    m_files.closeAll();
    m_port.release();
    if (m_quit)
        m_quit(exitCode);
}

void EventPump::pumpOnce()
{
    if (!m_programEnd.hasEnded())
        QCoreApplication::processEvents();
    if (m_programEnd.hasEnded())
        throw ProgramEnded{};
}
