// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal whose far end the test holds: its device stands in for a serial
// port where nothing is ever sent, or for a terminal a user types on.
class Terminal final
{
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

    // Writes text at the far end, as if typed on the terminal.
    bool type(const QByteArray& text);
    // Closes the far end, as a calculator or a session that goes away.
    void hangUp();

private:
    int m_far = -1;
    QString m_path;
};
