// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExitCodes.h"
#include "files/RomSizes.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

QString sourceFile(const char* path)
{
    QFile file(QStringLiteral(BREVIN_SOURCE_DIR "/") + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// A manual page's text with the escapes for a dash and a fixed space undone.
QString manText(const char* path)
{
    return sourceFile(path)
        .replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\~"), QStringLiteral(" "));
}

// Each code and the text of its entry, in the order they stand.
QMap<int, QString> entries(const QString& text, const QRegularExpression& entry)
{
    QMap<int, QString> found;
    for (const auto& match : entry.globalMatch(text))
        found.insert(match.captured(1).toInt(), match.captured(2));
    return found;
}

QString between(const QString& text, const QString& from, const QString& to)
{
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(to, start + from.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

class TestDocsTables final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The README and the manual page list every exit code the program has, and no other,
    // each beginning with the meaning --help gives it.
    void exitCodes_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QRegularExpression>("entry");
        QTest::newRow("README.md")
            << between(sourceFile("README.md"), QStringLiteral("### What brevin-cli exits with"),
                       QStringLiteral("\n#"))
            << QRegularExpression(QStringLiteral("^\\| (\\d+) \\| ([^\\n]*) \\|$"),
                                  QRegularExpression::MultilineOption);
        QTest::newRow("brevin-cli.1")
            << between(manText("share/man/brevin-cli.1"), QStringLiteral(".SH EXIT STATUS"),
                       QStringLiteral("\n.SH"))
            << QRegularExpression(QStringLiteral("^\\.TP[^\\n]*\\n\\.B (\\d+)\\n([^\\n]*)"),
                                  QRegularExpression::MultilineOption);
    }

    void exitCodes()
    {
        QFETCH(QString, section);
        QFETCH(QRegularExpression, entry);
        QVERIFY(!section.isEmpty());
        const QMap<int, QString> listed = entries(section, entry);
        QList<int> codes;
        for (const ExitCodeMeaning& row : kExitCodes) {
            codes << row.code;
            QVERIFY2(
                listed.value(row.code).startsWith(QLatin1String(row.meaning), Qt::CaseInsensitive),
                qPrintable(QStringLiteral("%1: \"%2\"").arg(row.code).arg(listed.value(row.code))));
        }
        QCOMPARE(listed.keys(), codes);
    }

    // --help lists each code with its meaning.
    void exitCodesInHelp()
    {
        const QString help = exitCodeTable();
        for (const ExitCodeMeaning& row : kExitCodes)
            QVERIFY(help.contains(
                QStringLiteral("\n  %1 %2").arg(row.code, -4).arg(QLatin1String(row.meaning))));
    }

    // The README and the manual pages name the version the build has.
    void version_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("naming");
        QTest::newRow("README.md")
            << sourceFile("README.md") << QStringLiteral("Version " BREVIN_VERSION ".");
        for (const char* page : {"share/man/brevin-cli.1", "share/man/brevin.1"})
            QTest::newRow(page) << sourceFile(page)
                                << QStringLiteral("\"brevin " BREVIN_VERSION "\"");
    }

    void version()
    {
        QFETCH(QString, text);
        QFETCH(QString, naming);
        QVERIFY2(text.contains(naming), qPrintable(naming));
    }

    // Every text that tells the sizes names each one: its --size words and its megabytes.
    void romSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("README.md") << sourceFile("README.md");
        QTest::newRow("brevin-cli.1") << manText("share/man/brevin-cli.1");
        QTest::newRow("brevin.1") << manText("share/man/brevin.1");
    }

    void romSizes()
    {
        QFETCH(QString, text);
        static const QRegularExpression sizeWordsShown(
            QStringLiteral("--size[\\s\".BR]*((?:\\w+\\s*\\|\\s*)+\\w+)"));
        QStringList shown;
        for (const auto& match : sizeWordsShown.globalMatch(text))
            shown << match.captured(1).remove(QLatin1Char(' '));
        QVERIFY2(shown.contains(sizeWords(u"|")), qPrintable(shown.join(u", ")));
        for (const RomSize& rom : kRomSizes)
            QVERIFY2(text.contains(QStringLiteral("%1 MB").arg(rom.bytes >> 20)), rom.label.data());
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestDocsTables)
#include "test_docs_tables.moc"
