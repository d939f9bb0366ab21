// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Prompts.h"
#include "ui/QtTranslations.h"
#include "ui/WidgetPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Checks that installQtTranslations reports false for English and leaves Qt's texts alone, and
// that after it has run for French a real message box shows French buttons. Qt Test runs the slots
// in the order declared, so the English check comes before French is installed.
class TestQtTranslations final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void englishNeedsNone();
    void messageBoxButtonsSpeakFrench();
};

void TestQtTranslations::englishNeedsNone()
{
    QVERIFY(!installQtTranslations(*QCoreApplication::instance(),
                                   QLocale(QLocale::English, QLocale::UnitedStates)));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void TestQtTranslations::messageBoxButtonsSpeakFrench()
{
    QVERIFY(installQtTranslations(*QCoreApplication::instance(),
                                  QLocale(QLocale::French, QLocale::France)));
    QStringList buttons;
    // Armed before the box opens, because messageBox does not return until it is answered; the
    // timer fires inside the box's event loop, notes the button texts and clicks Cancel.
    QTimer::singleShot(0, [&buttons] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        box->button(QMessageBox::Cancel)->click();
    });
    WidgetPrompts prompts;
    const QString text = QStringLiteral("Un fichier de travail existe déjà.");
    QCOMPARE(prompts.messageBox(text, MessageStyle::YesNoCancelQuestion), Answer::Cancel);
    // Button order varies with the platform's style, so both lists are compared sorted, with "&"
    // ahead of letters.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui"),
                                   QStringLiteral("Annuler")}));
}

QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
