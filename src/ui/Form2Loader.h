// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpState.h"

#include <functional>
#include <memory>

class Form2;

// Makes the progress window, hidden, the first time it is asked for or the dump's state
// changes; from then on the window shows the state itself.
class Form2Loader final : private DumpStateView
{
public:
    using Create = std::function<std::unique_ptr<Form2>()>;
    Form2Loader(DumpState& state, Create create);
    ~Form2Loader() override;
    Form2Loader(const Form2Loader&) = delete;
    Form2Loader& operator=(const Form2Loader&) = delete;

    Form2& form();

private:
    void changed() override { form(); }

    DumpState& m_state;
    Create m_create;
    std::unique_ptr<Form2> m_form;
};
