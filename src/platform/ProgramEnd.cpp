// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramEnd.h"

ProgramEnd::ProgramEnd(Close close, Quit quit) : m_close(std::move(close)), m_quit(std::move(quit))
{
}

void ProgramEnd::end(int exitCode)
{
    if (m_ended)
        return;
    // Set before the callbacks run, so an end() called from inside one of them returns at once.
    m_ended = true;
    if (m_close)
        m_close();
    if (m_quit)
        m_quit(exitCode);
}
