// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/DumpState.h"

#include <algorithm>

// Stores one dump's values and passes changes on to the registered views. A setter writes its
// member first and calls tell last, so a view that reads the state back inside its callback gets
// the new value. Views are held as plain pointers, so each must be removed before it is destroyed.
template <typename Change> void DumpState::tell(Change change)
{
    // By index: a view may add another while it is told (a window created on first use).
    for (std::size_t i = 0; i < m_views.size(); ++i)
        (m_views[i]->*change)();
}

void DumpState::setPosition(float value)
{
    m_position = value;
    tell(&DumpStateView::positionChanged);
}

void DumpState::setImageSize(float size)
{
    m_imageSize = size;
    tell(&DumpStateView::imageSizeChanged);
}

void DumpState::setElapsed(float seconds)
{
    m_elapsed = seconds;
    tell(&DumpStateView::elapsedChanged);
}

void DumpState::setStatus(const QString& text)
{
    m_status = text;
    tell(&DumpStateView::statusChanged);
}

void DumpState::setRomNote(const QString& text)
{
    if (text == m_romNote)
        return;
    m_romNote = text;
    tell(&DumpStateView::romNoteChanged);
}

void DumpState::setErrorText(const QString& text)
{
    m_errorText = text;
    tell(&DumpStateView::errorTextChanged);
}

void DumpState::tick(Clock::time_point now)
{
    // With a clock running, the count is read from it, so a late or missed tick loses no seconds;
    // without one, 4 simply becomes 5.
    setElapsed(m_clock.running() ? static_cast<float>(m_clock.secondsAt(now)) : m_elapsed + 1);
}

void DumpState::startClock(Clock::time_point at)
{
    m_clock = ElapsedClock(at);
    tell(&DumpStateView::clockStarted);
}

void DumpState::stopClock()
{
    if (!m_clock.running())
        return;
    m_clock = {};
    tell(&DumpStateView::clockStopped);
}

void DumpState::restartCount(Clock::time_point now)
{
    // A stopped clock is left alone: assigning one here would start it without the views being
    // told clockStarted.
    if (m_clock.running())
        m_clock = ElapsedClock(now);
    setElapsed(0);
}

void DumpState::show()
{
    m_shown = true;
    tell(&DumpStateView::shown);
}

void DumpState::addView(DumpStateView& view)
{
    m_views.push_back(&view);
}

void DumpState::removeView(DumpStateView& view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), &view), m_views.end());
}
