// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdio>

// Message lines on stderr. On a terminal one live line can be rewritten in place;
// any other output first ends it, so nothing is printed over it. A stream that cannot
// be written (a reader that quit, a full disk) is given up: the dump goes on without it.
class TerminalOutput final
{
public:
    TerminalOutput(std::FILE* stream, bool live);
    ~TerminalOutput() { endLiveLine(); }
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    bool isLive() const { return m_live; }

    void rewrite(const QString& text); // only on a terminal
    void line(const QString& text);
    void ask(const QString& question); // without a line end, for an answer to follow
    void answered();                   // the answer ended the question's line

private:
    void endLiveLine();
    void write(const QString& text);

    std::FILE* m_stream;
    bool m_live;
    bool m_broken = false;
    qsizetype m_columns = 0; // of the terminal; 0 when unknown
    qsizetype m_liveWidth = 0;
    bool m_asking = false; // a question's line waits for its answer
};
