#pragma once

#include "dump/ProgressState.h"

#include <functional>
#include <memory>

class Form2;

// The progress state kept in the progress window's parts. The window is created,
// hidden, the first time any part is touched.
class Form2Progress final : public ProgressState
{
public:
    using Create = std::function<std::unique_ptr<Form2>()>;
    explicit Form2Progress(Create create);
    ~Form2Progress() override;

    Form2& form();

    float position() const override;
    void setPosition(float value) override;
    float imageSize() const override;
    void setImageSize(float size) override;
    void setPositionMin(float min) override;
    void setElapsedMax(float max) override;
    void setElapsed(float seconds) override;
    QString errorText() const override;
    void setErrorText(const QString& text) override;
    void setStatus(const QString& text) override;
    void enableClock() override;
    void show() override;

private:
    Form2& form() const;

    Create m_create;
    mutable std::unique_ptr<Form2> m_form;
};
