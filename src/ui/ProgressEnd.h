// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about/SystemTexts.h"
#include "dump/DumpDriver.h"
#include "dump/DumpState.h"
#include "dump/DumpWatcher.h"

// Once a dump is over the progress window stops counting, and after a success its status
// line says so: behind the end box it must not go on saying "Converting...".
class ProgressEnd final : public DumpWatcher
{
public:
    explicit ProgressEnd(DumpState& state) : m_state(state) {}

    void blocksFlowing() override {}
    void dumpEnded(const DumpResult& result) override
    {
        m_state.stopClock();
        if (result.end == DumpResult::End::Succeeded)
            m_state.setStatus(SystemText::done());
    }

private:
    DumpState& m_state;
};
