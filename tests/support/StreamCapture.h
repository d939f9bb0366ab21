// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdio>

// A stream in a temporary file, for code that prints to a FILE*; text() is all it was given.
class StreamCapture final
{
public:
    StreamCapture() : m_file(std::tmpfile()) {}
    ~StreamCapture()
    {
        if (m_file)
            std::fclose(m_file);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::FILE* file() const { return m_file; }
    QByteArray text() const
    {
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            bytes.append(buffer, static_cast<qsizetype>(n));
        return bytes;
    }

private:
    std::FILE* m_file;
};
