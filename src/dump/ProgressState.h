#pragma once

#include "about/SystemTexts.h"

#include <QString>

// The dump's progress state. In the windows it lives in the progress window's own
// parts (the bar, the counter, the labels, the clock); a headless front end keeps it
// in plain values.
class ProgressState
{
public:
    virtual ~ProgressState() = default;

    // The progress bar: position from its lower bound up to the image size.
    virtual float position() const = 0;
    virtual void setPosition(float value) = 0;
    virtual float imageSize() const = 0;
    virtual void setImageSize(float size) = 0;
    virtual void setPositionMin(float min) = 0;

    // The elapsed counter in seconds, advanced by the clock.
    virtual void setElapsedMax(float max) = 0;
    virtual void setElapsed(float seconds) = 0;

    // The text the failure report shows when no platform failure is pending.
    virtual QString errorText() const = 0;
    virtual void setErrorText(const QString& text) = 0;

    virtual void setStatus(const QString& text) = 0;
    virtual void enableClock() = 0; // leaves a running clock's rhythm alone
    virtual void show() = 0;        // without blocking
};

// Plain values, for headless use and tests.
class PlainProgress : public ProgressState
{
public:
    float position() const override { return m_position; }
    void setPosition(float value) override { m_position = value; }
    float imageSize() const override { return m_imageSize; }
    void setImageSize(float size) override { m_imageSize = size; }
    void setPositionMin(float min) override { m_positionMin = min; }
    void setElapsedMax(float max) override { m_elapsedMax = max; }
    void setElapsed(float seconds) override { m_elapsed = seconds; }
    QString errorText() const override { return m_errorText; }
    void setErrorText(const QString& text) override { m_errorText = text; }
    void setStatus(const QString& text) override { m_status = text; }
    void enableClock() override { m_clockOn = true; }
    void show() override { m_shown = true; }

    float positionMin() const { return m_positionMin; }
    float elapsed() const { return m_elapsed; }
    float elapsedMax() const { return m_elapsedMax; }
    const QString& status() const { return m_status; }
    bool clockOn() const { return m_clockOn; }
    bool shown() const { return m_shown; }

private:
    float m_position = 0;
    float m_imageSize = 100;
    float m_positionMin = 0;
    float m_elapsed = 0;
    float m_elapsedMax = 100;
    QString m_errorText = SystemText::errorTextAtLoad();
    QString m_status;
    bool m_clockOn = false;
    bool m_shown = false;
};
