// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// Opens the far end of a pseudo-terminal and publishes its device path only once access is granted
// and unlocked; after a failure the path stays empty and isValid() is false.
Terminal::Terminal() : m_far(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (m_far >= 0 && ::grantpt(m_far) == 0 && ::unlockpt(m_far) == 0)
        m_path = QString::fromLocal8Bit(::ptsname(m_far));
}

Terminal::~Terminal()
{
    hangUp();
}

bool Terminal::type(const QByteArray& text)
{
    return m_far >= 0 && ::write(m_far, text.constData(), size_t(text.size())) == text.size();
}

void Terminal::hangUp()
{
    if (m_far >= 0)
        ::close(m_far);
    // Makes a second call, such as the destructor's, do nothing.
    m_far = -1;
}
