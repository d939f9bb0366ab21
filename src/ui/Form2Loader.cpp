// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Form2Loader.h"

#include "ui/Form2.h"

Form2Loader::Form2Loader(DumpState& state, Create create)
    : m_state(state), m_create(std::move(create))
{
    m_state.addView(*this);
}

Form2Loader::~Form2Loader()
{
    m_state.removeView(*this);
}

Form2& Form2Loader::form()
{
    if (!m_form) {
        m_form = m_create();
        // Made: the window follows the state on its own.
        m_state.removeView(*this);
    }
    return *m_form;
}
