// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Ends the program at once: closes what it was given to close (every open file, the
// port), then tells the event loop to quit. A second end changes nothing.
class ProgramEnd final
{
public:
    using Close = std::function<void()>;
    using Quit = std::function<void(int exitCode)>;

    ProgramEnd(Close close, Quit quit);

    void end(int exitCode = 0);
    bool hasEnded() const { return m_ended; }

private:
    Close m_close;
    Quit m_quit;
    bool m_ended = false;
};
