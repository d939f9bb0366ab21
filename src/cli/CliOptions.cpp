// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include "about/VersionText.h"
#include "cli/ExitCodes.h"
#include "files/RomSizes.h"
#include "files/UsableTarget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// The text above the option list in --help. The exit code table is appended from its own function,
// so the two cannot drift apart.
QString description()
{
    return QStringLiteral(
               "Copies the ROM of a TI-92 over a serial link cable into an image file.\n"
               "Start \"kelvane\" on the calculator when asked. The work file (the target\n"
               "name with its last three characters replaced by \"tmp\") collects the\n"
               "blocks and is deleted once the image is complete; an existing target is\n"
               "replaced. The size is the one expected: when the calculator's ROM turns\n"
               "out bigger or smaller, the image has the calculator's size and a line\n"
               "says so.\n\n"
               "  brevin-cli --port COM1 --size 1 --output ti92.rom\n"
               "  brevin-cli --port serial:A50285BI --size 2 --output ti92.rom\n"
               "  brevin-cli --from-work ti92.tmp --size 1 --output ti92.rom\n"
               "  brevin-cli --port COM1 --verify ti92.rom\n"
               "  brevin-cli --list-ports\n\n") +
           exitCodeTable();
}

// True when both paths lead to one file. Canonical paths see through symbolic links, but are empty
// for a file that does not exist: without the exists() test, two missing files would count as the
// same. When either is missing, the absolute paths are compared instead.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

// Case and outer blanks do not matter for a COM name: " com 3 " gives COM 3. "COM5" falls outside
// 1 to 4 and is taken as a device, like "/dev/ttyUSB0". Blank text gives nothing, which readSource
// reports as a missing --port.
std::optional<PortChoice> portChoiceFor(const QString& text)
{
    static const QRegularExpression com(QStringLiteral("^COM\\s*([1-4])$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    if (const auto match = com.match(text.trimmed()); match.hasMatch())
        return PortChoice::com(match.captured(1).toInt());
    // The text goes on untrimmed, since a blank may belong to a device's name.
    return PortChoice::device(text);
}

// Stops at the first argument that fails, so the outcome speaks of that one alone.
DecodedArguments decodeArguments(const QList<QByteArray>& raw)
{
    QStringList arguments;
    for (const QByteArray& bytes : raw) {
        QString text = QFile::decodeName(bytes);
        // Decoding replaces bytes that are invalid in the encoding, so encoding the text again
        // gives other bytes. The comparison finds this without knowing which encoding is in use.
        if (QFile::encodeName(text) != bytes) {
            QString shown;
            for (const char byte : bytes) {
                // Plain char may be signed, and a byte such as 0xE9 would then be negative. As
                // unsigned it is 233 and is shown as \xe9; a line feed becomes \x0a, padded to two
                // digits. Printable ASCII is shown as it is.
                const auto code = static_cast<unsigned char>(byte);
                shown += code >= 0x20 && code < 0x7f
                             ? QString(QLatin1Char(byte))
                             : QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
            }
            return {std::nullopt,
                    CliOutcome::usage(QStringLiteral("the argument \"%1\" is not valid in the "
                                                     "system's file-name encoding and would "
                                                     "name another file; rename the file, or "
                                                     "run brevin-cli in a locale that matches it")
                                          .arg(shown))};
        }
        arguments << std::move(text);
    }
    return {arguments, {}};
}

namespace {

// brevin-cli's own options, declared on a parser.
struct OptionSet
{
    QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("COM1..COM4, a device such as /dev/ttyUSB0, or serial:<number> "
                       "for the adapter with that serial number."),
        QStringLiteral("port")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("ROM size: %1.").arg(sizeWordsExplained()),
                            sizeWords(u"|")};
    QCommandLineOption output{QStringLiteral("output"), QStringLiteral("The image file to write."),
                              QStringLiteral("file")};
    QCommandLineOption replace{
        QStringLiteral("replace"),
        QStringLiteral("Throw an existing work file's blocks away without asking (once the "
                       "first new block arrives) and start afresh.")};
    QCommandLineOption fromWork{
        QStringLiteral("from-work"),
        QStringLiteral("Unpack this complete work file instead of dumping; it is kept."),
        QStringLiteral("file")};
    QCommandLineOption verify{
        QStringLiteral("verify"),
        QStringLiteral("Dump again and compare every block with this image instead of writing "
                       "one; --size, if given, must be the image's."),
        QStringLiteral("image")};
    QCommandLineOption listPorts{
        QStringLiteral("list-ports"),
        QStringLiteral("Print the serial ports found, one a line, with what they are.")};
    QCommandLineOption noKeepAwake{
        QStringLiteral("no-keep-awake"),
        QStringLiteral("Let the machine suspend during the dump (by default it is kept awake "
                       "while blocks flow).")};
};

// What to dump from: a work file to unpack, or a port (by name or serial number).
std::optional<CliOutcome> readSource(const QCommandLineParser& parser, const OptionSet& set,
                                     CliOptions& options)
{
    // A work file needs no port, so this branch comes before the port is asked for. It reads
    // options.replace, which parseOptions must have set by then. The mode set here decides later
    // which checks readImage makes.
    if (parser.isSet(set.fromWork)) {
        if (parser.isSet(set.port) || options.replace || parser.isSet(set.verify))
            return CliOutcome::usage(QStringLiteral("--from-work takes only --size and --output"));
        options.mode = CliOptions::Mode::Recover;
        options.workFile = QFileInfo(parser.value(set.fromWork)).absoluteFilePath();
        return std::nullopt;
    }
    // An option that was not given has an empty value, so a missing --port and a blank one end in
    // the same message.
    const auto choice = portChoiceFor(parser.value(set.port));
    if (!choice)
        return CliOutcome::usage(QStringLiteral("--port is missing"));
    options.port = *choice;
    // "serial:" text matches no COM name, so portChoiceFor kept it whole as a device. Cutting the
    // 7 characters of the prefix from "serial:A50285BI" leaves A50285BI. The port found for that
    // number later replaces options.port.
    if (const QString prefix = QStringLiteral("serial:"); choice->devicePath().startsWith(prefix)) {
        options.serialNumber = choice->devicePath().mid(prefix.size());
        if (options.serialNumber.isEmpty())
            return CliOutcome::usage(QStringLiteral("--port serial: needs a serial number"));
    }
    return std::nullopt;
}

// The image a dump is compared with: readable, of a size a ROM has, and the size given.
std::optional<CliOutcome> readChecked(const QCommandLineParser& parser, const OptionSet& set,
                                      CliOptions& options)
{
    if (parser.isSet(set.output))
        return CliOutcome::usage(QStringLiteral("--verify writes no image; it takes no --output"));
    const QString given = parser.value(set.verify);
    options.target = QFileInfo(given).absoluteFilePath();
    // Both spellings are checked, for the reason given in readImage: making a name absolute can
    // hide what is wrong with it as typed.
    for (const QString& name : {given, options.target}) {
        if (const auto refusal = uncheckableImage(name))
            return CliOutcome::usage(*refusal);
    }
    QFile image(options.target);
    if (!image.open(QIODevice::ReadOnly))
        return CliOutcome::usage(
            QStringLiteral("%1 cannot be read: %2").arg(options.target, image.errorString()));
    // The whole image is held in memory, so the comparison needs no further reads of the file
    // during the dump. A failed read still returns the bytes it got, so the error is tested before
    // their number is judged.
    options.checkedImage = image.readAll();
    if (image.error() != QFileDevice::NoError)
        return CliOutcome::usage(
            QStringLiteral("%1 cannot be read: %2").arg(options.target, image.errorString()));
    // A byte count that fits no ROM size becomes None, which is refused just below, so no later
    // step sees a verify run without a size.
    const SizeChoice size =
        sizeChoiceForBytes(options.checkedImage.size()).value_or(SizeChoice::None);
    if (size == SizeChoice::None)
        return CliOutcome::usage(QStringLiteral("%1 holds %2 bytes, which is no ROM's size (%3): "
                                                "it cannot be a dump of a TI-92.")
                                     .arg(options.target)
                                     .arg(options.checkedImage.size())
                                     .arg(sizeBytesInProse()));
    // An unknown size word gives an empty optional, which equals no size, so it is refused here
    // with the same message as a wrong size.
    if (parser.isSet(set.size) && sizeChoiceForWord(parser.value(set.size)) != size)
        return CliOutcome::usage(
            QStringLiteral("%1 is a %2 image, not the size --size gives; "
                           "leave --size out to take the image's.")
                .arg(options.target, megabytesText(imageSizeFor(size).value())));
    options.sizeChoice = size;
    return std::nullopt;
}

// The size and the image file, checked before any port opens.
std::optional<CliOutcome> readImage(const QCommandLineParser& parser, const OptionSet& set,
                                    CliOptions& options)
{
    const auto sizeChoice = sizeChoiceForWord(parser.value(set.size));
    if (!sizeChoice)
        return CliOutcome::usage(QStringLiteral("--size takes %1").arg(sizeWordsInProse()));
    options.sizeChoice = *sizeChoice;

    // Covers a missing option and an empty value alike.
    if (parser.value(set.output).isEmpty())
        return CliOutcome::usage(QStringLiteral("--output is missing"));
    options.target = QFileInfo(parser.value(set.output)).absoluteFilePath();
    // readSource must have run before this, because it sets the mode. Verify runs use readChecked
    // instead, so only Dump and Recover come here.
    const auto unusable = options.mode == CliOptions::Mode::Dump ? unusableTarget : unusableImage;
    // The name as typed first: a short one, or one ending in "/", would otherwise pass
    // as part of its folder.
    for (const QString& name : {parser.value(set.output), options.target}) {
        if (const auto refusal = unusable(name))
            return CliOutcome::usage(*refusal);
    }
    // Recovery reads the work file and keeps it, so the image must not be written over it.
    // sameFile also catches an output that is a link to the work file.
    if (options.mode == CliOptions::Mode::Recover && sameFile(options.target, options.workFile))
        return CliOutcome::usage(QStringLiteral("the output cannot be the work file"));
    return std::nullopt;
}

} // namespace

// Help, version, stray arguments and --list-ports are settled first, in that order, so none of
// them needs a port, a size or a file. What is left is a dump, a verify or a recovery, and the two
// readers fill in the rest. The options returned are set only when every check passed.
ParsedOptions parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const OptionSet set;
    parser.addOptions({set.port, set.size, set.output, set.replace, set.fromWork, set.verify,
                       set.listPorts, set.noKeepAwake});

    // parse() only reports an error, where process() would end the program itself. That keeps
    // usage errors on the path of the returned outcome, but help and version must then be handled
    // here.
    if (!parser.parse(arguments))
        return {std::nullopt, CliOutcome::usage(parser.errorText())};
    // showHelp prints the text and exits the process, so nothing after it runs when --help is
    // given.
    if (parser.isSet(help))
        parser.showHelp(ExitCode::Success);
    if (parser.isSet(version)) {
        std::fputs(qPrintable(versionText(QStringLiteral("brevin-cli"))), stdout);
        // No options together with a default outcome means success: the caller leaves with exit
        // code 0 and no message.
        return {std::nullopt, {}};
    }
    if (!parser.positionalArguments().isEmpty())
        return {std::nullopt, CliOutcome::usage(QStringLiteral("unexpected argument \"%1\"")
                                                    .arg(parser.positionalArguments().first()))};

    CliOptions options;
    if (parser.isSet(set.listPorts)) {
        // --no-keep-awake is not among these, so it is accepted with --list-ports and has no
        // effect.
        for (const auto& other :
             {set.port, set.size, set.output, set.replace, set.fromWork, set.verify}) {
            if (parser.isSet(other))
                return {std::nullopt,
                        CliOutcome::usage(QStringLiteral("--list-ports takes no other options"))};
        }
        options.mode = CliOptions::Mode::ListPorts;
        return {options, {}};
    }
    // Must be set before the readers run, since readSource refuses --from-work together with
    // --replace by looking at this field.
    options.replace = parser.isSet(set.replace);
    options.keepAwake = !parser.isSet(set.noKeepAwake);
    // With both --verify and --from-work given this is false, but readSource runs first and
    // refuses the pair, so readImage is never reached with it.
    const bool verify = parser.isSet(set.verify) && !parser.isSet(set.fromWork);
    // The source comes before the image because readImage depends on the mode and work file that
    // readSource stores. The first refusal ends the loop, so the user is told of one mistake at a
    // time.
    for (const auto read : {readSource, verify ? readChecked : readImage}) {
        if (auto refusal = read(parser, set, options))
            return {std::nullopt, std::move(*refusal)};
    }
    // readSource leaves the mode at Dump for any port, so a verify run is marked here, once its
    // image has been accepted.
    if (verify)
        options.mode = CliOptions::Mode::Verify;
    return {options, {}};
}
