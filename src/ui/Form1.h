// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpChoices.h"
#include "files/TargetSelection.h"
#include "ui/PortComboBox.h"
#include "ui/SizeList.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class Banner;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The main window: the port, the ROM size, the target file and the start button.
class Form1 final : public QWidget, public DumpChoices, public TextPart
{
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;
    PortComboBox* cboPort = nullptr;
    SizeList* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    Banner* Image1 = nullptr;

    // What the two clicks run.
    void setHandlers(std::function<void()> command1Click, std::function<void()> text1Click);

    void Command1_Click();
    void Text1_Click();
    void Form_Terminate(); // the window is torn down: the program ends

    PortChoice portChoice() const override;
    SizeChoice sizeChoice() const override;
    QString targetName() const override;
    void setDumpRunning(bool running) override;

    QString text() const override;
    void setText(const QString& text) override;

Q_SIGNALS:
    void terminated(); // the window was closed: the program ends

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createInputs();
    void fillSizeList();
    void createCaptions();
    void stackParts();
    void describeParts();
    bool runsTargetSelection(const QKeyEvent& key) const;
    QList<QWidget*> choiceParts() const; // in tab order

    std::function<void()> m_command1Click;
    std::function<void()> m_text1Click;
    bool m_dumpRunning = false;
    QPointer<QWidget> m_focusBeforeDump;
};
