// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpChoices.h"

// The dump choices as the command line gave them.
class CliChoices final : public DumpChoices
{
public:
    // The strings are taken by value and moved in, so a caller that passes temporaries pays for no
    // extra copy.
    CliChoices(PortChoice port, SizeChoice size, QString target)
        : m_port(std::move(port)), m_size(size), m_target(std::move(target))
    {
    }

    PortChoice portChoice() const override { return m_port; }
    SizeChoice sizeChoice() const override { return m_size; }
    QString targetName() const override { return m_target; }
    // The choices are fixed at construction, so a dump starting or ending changes nothing here.
    void setDumpRunning(bool) override {}

private:
    PortChoice m_port;
    SizeChoice m_size;
    QString m_target;
};
