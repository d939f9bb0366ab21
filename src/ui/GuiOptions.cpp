// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GuiOptions.h"

#include "about/VersionText.h"
#include "files/RomSizes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Turns the command line into a GuiCommand and answers the cases that end the program early.
// readGuiCommandLine does all the parsing and is called at two moments. answerHelpOrVersion runs
// it on the raw arguments, where Qt's own options may still look like errors, so it ignores Usage.
// refuseLeftOverArguments runs it once QApplication has removed those options, when an error is
// real.
constexpr int kUsageExit = 2; // as brevin-cli

QString description()
{
    return QStringLiteral("Copies the ROM of a TI-92 calculator over a serial link cable into an\n"
                          "image file. Qt's own options such as -platform and -style are accepted\n"
                          "as well. brevin-cli does the same on a terminal.");
}

// Stands in for QCoreApplication::arguments(), which needs an application object. argv[0] stays in
// the list because the parser skips the first entry as the program's name.
QStringList rawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

GuiCommand readGuiCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    // Not addHelpOption(): its --help-all would list Qt's options only through process().
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on command-line options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Lists this serial device (a pseudo-terminal, say) among the ports and "
                       "chooses it."),
        QStringLiteral("device"));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QStringLiteral("Chooses the ROM size: %1.").arg(sizeWordsExplained()), sizeWords(u"|"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Chooses the image file, as the target field "
                                                   "would."),
                                    QStringLiteral("file"));
    const QCommandLineOption noKeepAwake(
        QStringLiteral("no-keep-awake"),
        QStringLiteral("Lets the machine suspend during the dump (by default it is kept awake "
                       "while blocks flow)."));
    parser.addOptions({help, version, port, size, output, noKeepAwake});

    // Asking for help or the version wins over options Qt has not taken out yet.
    const bool parsed = parser.parse(arguments);
    // The parser carries on past an unknown option, so "brevin -platform offscreen --help" fails
    // to parse and still has help set. With both options given, the version wins.
    if (parser.isSet(version))
        return {GuiCommand::Action::Version, versionText(QStringLiteral("brevin"))};
    if (parser.isSet(help))
        return {GuiCommand::Action::Help, parser.helpText()};
    if (!parsed)
        return {GuiCommand::Action::Usage, parser.errorText()};
    // Only the first stray argument is named, even when there are several.
    if (!parser.positionalArguments().isEmpty())
        return {GuiCommand::Action::Usage,
                QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0])};
    GuiCommand command;
    if (parser.isSet(port)) {
        // "--port=" counts as set with an empty value. It is refused here because an empty port in
        // GuiCommand means that none was given.
        if (parser.value(port).isEmpty())
            return {GuiCommand::Action::Usage, QStringLiteral("--port needs a device path.")};
        command.port = QFileInfo(parser.value(port)).absoluteFilePath();
    }
    if (parser.isSet(size)) {
        // A word that names no size gives no choice and becomes a usage error, so sizeRow is never
        // set from an unknown word.
        const auto choice = sizeChoiceForWord(parser.value(size));
        if (!choice)
            return {GuiCommand::Action::Usage,
                    QStringLiteral("--size takes %1.").arg(sizeWordsInProse())};
        // The enum's value is used directly as the row in the size list, so the two orders must
        // stay the same.
        command.sizeRow = static_cast<int>(*choice);
    }
    if (parser.isSet(output)) {
        if (parser.value(output).isEmpty())
            return {GuiCommand::Action::Usage, QStringLiteral("--output needs a file name.")};
        // A relative name is resolved against the working directory: started in /tmp, "--output
        // rom.bin" gives /tmp/rom.bin.
        command.target = QFileInfo(parser.value(output)).absoluteFilePath();
    }
    command.keepAwake = !parser.isSet(noKeepAwake);
    return command;
}

std::optional<int> answerHelpOrVersion(int& argc, char* argv[])
{
    // This first read only decides whether to answer; its text is dropped and built again below,
    // once the application object exists.
    const GuiCommand command = readGuiCommandLine(rawArguments(argc, argv));
    if (command.action != GuiCommand::Action::Help && command.action != GuiCommand::Action::Version)
        return std::nullopt;
    // Only the help text needs the program's name, which comes from an application object.
    QCoreApplication core(argc, argv);
    std::fputs(qPrintable(readGuiCommandLine(QCoreApplication::arguments()).text), stdout);
    return 0;
}

std::optional<int> refuseLeftOverArguments(const QStringList& arguments)
{
    const GuiCommand command = readGuiCommandLine(arguments);
    // Help and Version also return nothing here; answerHelpOrVersion has to be called earlier to
    // catch them.
    if (command.action != GuiCommand::Action::Usage)
        return std::nullopt;
    std::fprintf(stderr, "brevin: %s\nTry brevin --help.\n", qPrintable(command.text));
    return kUsageExit;
}
