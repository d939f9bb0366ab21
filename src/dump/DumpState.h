// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about/SystemTexts.h"
#include "engine/ElapsedClock.h"

#include <QString>

#include <vector>

class DumpState;

// Something that shows a dump's state: told of each change as it happens, so what it
// shows moves at the moments the dump moves.
class DumpStateView
{
public:
    virtual ~DumpStateView() = default;

    virtual void positionChanged() { changed(); }
    virtual void imageSizeChanged() { changed(); }
    virtual void elapsedChanged() { changed(); }
    virtual void statusChanged() { changed(); }
    virtual void romNoteChanged() { changed(); }
    virtual void errorTextChanged() { changed(); }
    virtual void clockStarted() { changed(); }
    virtual void clockStopped() { changed(); }
    virtual void shown() { changed(); }

protected:
    // Any change a view does not follow on its own.
    virtual void changed() {}
};

// One dump's state, which the dump and the clock read and write and the windows or the
// terminal show. The numbers are single-precision, as the windows have always shown them:
// a position or a counter past 2^24 stops where a float stops counting.
class DumpState final
{
public:
    DumpState() = default;
    DumpState(const DumpState&) = delete;
    DumpState& operator=(const DumpState&) = delete;

    // Payload bytes accepted while blocks come in, image bytes written while converting.
    float position() const { return m_position; }
    void setPosition(float value);
    float imageSize() const { return m_imageSize; }
    void setImageSize(float size);

    using Clock = ElapsedClock::Clock;

    // Seconds counted by the clock since the dump, or its conversion, started.
    float elapsed() const { return m_elapsed; }
    void setElapsed(float seconds);
    // A second of a window's clock passed: the count reads the dump's clock where one
    // runs, and counts one more where none does.
    void tick(Clock::time_point now);

    const QString& status() const { return m_status; }
    void setStatus(const QString& text);

    // Why the image is not the size chosen: the calculator showed another ROM. Empty
    // while it is the size chosen.
    const QString& romNote() const { return m_romNote; }
    void setRomNote(const QString& text);

    // What the failure report says when no platform failure is pending; "ErrorText"
    // until a failure sets it.
    const QString& errorText() const { return m_errorText; }
    void setErrorText(const QString& text);

    // The clock runs from the first block on, from the time the dump saw it come, until a
    // window stops it at the dump's end; the next dump's first block starts it again.
    bool clockRunning() const { return m_clock.running(); }
    void startClock(Clock::time_point at = Clock::now());
    void stopClock();
    // The conversion is counted from 0 on a running clock.
    void restartCount(Clock::time_point now);
    // The time on the clock at now; nothing while it does not run.
    Clock::duration clockTime(Clock::time_point now) const { return m_clock.at(now); }

    // The progress is on show from the set-up of the first dump on.
    bool isShown() const { return m_shown; }
    void show();

    // The work file of the chosen target, kept for deleting it once the image is whole.
    const QString& workFileName() const { return m_workFileName; }
    void setWorkFileName(const QString& name) { m_workFileName = name; }

    // A view stays until it is taken away; it is told of changes after it was added.
    void addView(DumpStateView& view);
    void removeView(DumpStateView& view);

private:
    template <typename Change> void tell(Change change);

    float m_position = 0;
    float m_imageSize = 100;
    float m_elapsed = 0;
    QString m_status;
    QString m_romNote;
    QString m_errorText = SystemText::errorTextAtLoad();
    ElapsedClock m_clock;
    bool m_shown = false;
    QString m_workFileName;
    std::vector<DumpStateView*> m_views;
};
