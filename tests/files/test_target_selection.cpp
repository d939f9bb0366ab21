// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/TargetSelection.h"
#include "files/WorkFile.h"
#include "files/WorkFileName.h"
#include "platform/BinaryFiles.h"
#include "platform/FileSystem.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

namespace {

// Holds the text in memory, so the selection can be tested without a window.
class TextField final : public TextPart
{
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

// The target field's click with its dialog and boxes answered by a script.
struct Selection
{
    ScriptedPrompts prompts;
    BinaryFiles files;
    TextField targetField;
    // Declared last because members are built in order and this one is given the three above. The
    // tests unpack Selection by position, so a new or moved member changes their structured
    // bindings too.
    TargetSelection selection{prompts, files, targetField};
};

// The answer to the replace question; nothing where none is asked.
using ScriptedAnswer = std::optional<Answer>;

} // namespace

// Most tests follow one pattern: queue the answers for the dialog and the boxes, call
// chooseTarget(), then compare the field, the dialog's next proposal, the boxes and the files on
// disk. The folder m_dir is shared by the whole run, so tests that use it need names of their own
// or must clean up.
class TestTargetSelection final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // The rule under test replaces the last three characters of the whole path by tmp. It does not
    // look for an extension.
    void workFileNames_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("work");
        QTest::newRow("rom") << "C:\\roms\\ti92.rom"
                             << "C:\\roms\\ti92.tmp";
        // The last three characters are peg, so the j of the extension stays.
        QTest::newRow("longer extension") << "C:\\roms\\image.jpeg"
                                          << "C:\\roms\\image.jtmp";
        // Here x.r is replaced, and the whole file name becomes tmp.
        QTest::newRow("short extension") << "C:\\roms\\x.r"
                                         << "C:\\roms\\tmp";
        // The last three characters include the backslash, so the result lies one folder up.
        // Targets this short are refused, as refusals() checks.
        QTest::newRow("no extension") << "C:\\d\\ab"
                                      << "C:\\dtmp";
        QTest::newRow("three characters") << "abc"
                                          << "tmp";
        QTest::newRow("unix path") << "/home/u/ti92.rom"
                                   << "/home/u/ti92.tmp";
        // Characters, not UTF-16 units: an emoji is never cut in half.
        QTest::newRow("an emoji among the last three") << "/r/a\U0001F600xy"
                                                       << "/r/atmp";
        // The characters r, o and the emoji go, which are four UTF-16 units. Cutting three units
        // would leave the r behind.
        QTest::newRow("an emoji last") << "/r/ab.ro\U0001F600"
                                       << "/r/ab.tmp";
        QTest::newRow("an emoji before the last three") << "/r/\U0001F600.rom"
                                                        << "/r/\U0001F600.tmp";
    }

    void workFileNames()
    {
        QFETCH(QString, target);
        QFETCH(QString, work);
        QCOMPARE(workFileNameFor(target), work);
    }

    // A target is refused when its work file would be the target itself or when its file name has
    // fewer than three characters, since the replacement would then reach into the folder's part
    // of the path.
    void refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("refused");
        // Replacing the last three characters gives the same path again, and the image would
        // overwrite its own blocks.
        QTest::newRow("ends in tmp") << "/roms/ti92.tmp" << true;
        QTest::newRow("is tmp") << "tmp" << true;
        QTest::newRow("two characters") << "ab" << true;
        // Its work file would be "/rotmp", one folder up.
        QTest::newRow("two characters in a folder") << "/roms/ab" << true;
        // The last three characters would be the folder's last letter, the slash and the a.
        QTest::newRow("one character in a folder") << "/roms/a" << true;
        // Three characters are the shortest name that passes: the work file is /roms/tmp, still in
        // the same folder.
        QTest::newRow("three characters in a folder") << "/roms/abc" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("rom") << "/roms/ti92.rom" << false;
        QTest::newRow("three characters") << "abc" << false;
        // Two characters but four UTF-16 units, so a check of QString's length would wrongly let
        // it pass.
        QTest::newRow("two emoji") << "/roms/\U0001F600\U0001F600" << true;
        // One UTF-16 unit each but two bytes each in UTF-8, so a count of bytes would wrongly let
        // it pass.
        QTest::newRow("two accented letters") << "/roms/\u00e9\u00e9" << true;
        QTest::newRow("three emoji") << "/roms/\U0001F600\U0001F600\U0001F600" << false;
    }

    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(bool, refused);
        // Just whether there is a refusal. The wording is compared in
        // refusedTargetsChangeNothing().
        QCOMPARE(targetRefusal(target).has_value(), refused);
    }

    // The columns are whether a work file lies there, the scripted answer, whether a question must
    // come, and what the work file holds once chooseTarget() has returned.
    void choosing_data()
    {
        QTest::addColumn<bool>("workExists");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("workAfter");
        QTest::newRow("no work file: created empty")
            << false << ScriptedAnswer() << false << QByteArray();
        QTest::newRow("existing, Yes: deleted and empty")
            << true << ScriptedAnswer(Answer::Yes) << true << QByteArray();
        // The 16 bytes of this text are the two blocks of 8 bytes that the question has to
        // mention.
        QTest::newRow("existing, No: opened with its contents")
            << true << ScriptedAnswer(Answer::No) << true << QByteArray("earlier payloads");
    }

    void choosing()
    {
        QFETCH(bool, workExists);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, asked);
        QFETCH(QByteArray, workAfter);

        const QString target = path(QStringLiteral("choose.rom"));
        const QString work = path(QStringLiteral("choose.tmp"));
        // The rows share these names in one folder, so a file left by the row before would bring
        // up a question where none is expected.
        QFile::remove(work);
        if (workExists)
            TestFiles::write(work, "earlier payloads");

        Selection run;
        // The names refer to the members of run itself, not to copies, so what is scripted here
        // reaches the selection.
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(target);
        // No answer is queued where no question is expected.
        if (answer)
            prompts.setNextAnswer(*answer);
        selection.chooseTarget();

        QCOMPARE(prompts.dialogs().size(), 1);
        // The proposal of a first click, before any target was chosen.
        QCOMPARE(prompts.dialogs().first().fileName, QStringLiteral("ti92.rom"));
        QCOMPARE(prompts.dialogs().first().defaultExt, QStringLiteral("rom"));
        QCOMPARE(prompts.dialogs().first().filter, QStringLiteral("*.rom"));
        QCOMPARE(targetField.text(), target);
        // The next click on the field will offer the target just chosen.
        QCOMPARE(selection.openDialog().fileName, target);
        QCOMPARE(selection.workFileName(), work);
        QCOMPARE(prompts.boxes().size(), asked ? 1 : 0);
        if (asked) {
            const ScriptedPrompts::Box& question = prompts.boxes().first();
            QCOMPARE(question.text,
                     QStringLiteral("Replace existing file - ") + target + QStringLiteral("?"));
            QCOMPARE(question.style, MessageStyle::YesNoCancelQuestion);
            QVERIFY(question.title.isEmpty());
            // The question names the target; below it, the file it really means.
            for (const QString& said :
                 {QStringLiteral("The work file ") + work, QStringLiteral("2 blocks of 8 bytes"),
                  QStringLiteral("Yes deletes it"), QStringLiteral("No keeps it")})
                QVERIFY2(question.informative.contains(said), qPrintable(question.informative));
        }
        // After a successful choice the work file is already open, ready for the dump's first
        // block.
        QVERIFY(files.isOpen(FileRole::Work));
        QCOMPARE(files.fileName(FileRole::Work), work);
        QCOMPARE(TestFiles::read(work), workAfter);
        // The first payload goes to position 1, over whatever the file held.
        files.put(FileRole::Work, std::nullopt, "P");
        // Closed before reading, so that the byte is surely on disk. After No the rest of the
        // earlier contents still follows it, which is why just the first byte is compared.
        files.closeAll();
        QCOMPARE(TestFiles::read(work).left(1), QByteArray("P"));
    }

    // An empty answer to the dialog stands for Cancel. The field, the dialog's proposal and the
    // files must be as they were before the click.
    void cancelInTheDialog()
    {
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(std::nullopt);
        selection.chooseTarget();
        QVERIFY(targetField.text().isEmpty());
        QCOMPARE(selection.openDialog().fileName, QStringLiteral("ti92.rom"));
        QVERIFY(!files.isOpen(FileRole::Work));
    }

    // Cancel on the question leads back to the dialog, so the script holds two dialog answers
    // around one box answer. Cancelling the second dialog then ends the click.
    void cancelTheReplaceQuestionThenTheDialog()
    {
        const QString target = path(QStringLiteral("cancel.rom"));
        const QString work = path(QStringLiteral("cancel.tmp"));
        TestFiles::write(work, "kept");
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(target);
        prompts.setNextAnswer(Answer::Cancel);
        prompts.setNextFile(std::nullopt);
        selection.chooseTarget();

        QCOMPARE(prompts.dialogs().size(), 2);
        QCOMPARE(prompts.dialogs().at(1).fileName, target); // never the work file's name
        // The target stays chosen although no work file was opened for it, so a set field does not
        // by itself mean that a dump can start.
        QCOMPARE(targetField.text(), target);
        QCOMPARE(selection.openDialog().fileName, target);
        QCOMPARE(selection.workFileName(), work);
        QVERIFY(!files.isOpen(FileRole::Work));
        // Cancel deletes nothing.
        QCOMPARE(TestFiles::read(work), QByteArray("kept"));
    }

    // The earlier choice's work file, made here and never written to, goes with it.
    void laterClickOffersTheLastTargetAndReplacesFileOne()
    {
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        // This choice creates first.tmp, and the second choice has to take it away again.
        prompts.setNextFile(path(QStringLiteral("first.rom")));
        selection.chooseTarget();
        prompts.setNextFile(path(QStringLiteral("second.rom")));
        selection.chooseTarget();

        QCOMPARE(prompts.dialogs().at(1).fileName, path(QStringLiteral("first.rom")));
        QVERIFY(prompts.boxes().isEmpty());
        QCOMPARE(files.fileName(FileRole::Work), path(QStringLiteral("second.tmp")));
        QVERIFY(!TestFiles::exists(path(QStringLiteral("first.tmp"))));
        // The files are closed first, because removeUnusedWorkFile() leaves an open work file
        // alone.
        files.closeAll();
        // An empty result means that there is no failure to report.
        QCOMPARE(selection.removeUnusedWorkFile(), std::nullopt);
        QVERIFY(!TestFiles::exists(path(QStringLiteral("second.tmp"))));
    }

    // Only a work file this selection made, and only while nothing was written to it.
    void unusedWorkFilesGoAtTheEnd_data()
    {
        QTest::addColumn<bool>("existedBefore");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("removed");
        QTest::newRow("made, never written") << false << ScriptedAnswer() << QByteArray() << true;
        // Yes deletes the user's file, and the one opened in its place was made by the selection,
        // so it may go.
        QTest::newRow("made again after Yes, never written")
            << true << ScriptedAnswer(Answer::Yes) << QByteArray() << true;
        QTest::newRow("made, a block written")
            << false << ScriptedAnswer() << QByteArray("12345678") << false;
        // The file is empty and still stays, because after No it is the user's own and not one
        // made here.
        QTest::newRow("kept after No")
            << true << ScriptedAnswer(Answer::No) << QByteArray() << false;
    }

    void unusedWorkFilesGoAtTheEnd()
    {
        QFETCH(bool, existedBefore);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QByteArray, written);
        QFETCH(bool, removed);
        // A folder for each row, so the fixed name ti92.tmp is free every time.
        const QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("ti92.tmp"));
        // Empty on purpose: after No the size cannot tell this file from an unused one, so the
        // outcome depends on who made it.
        if (existedBefore)
            TestFiles::write(work, "");
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(dir.filePath(QStringLiteral("ti92.rom")));
        if (answer)
            prompts.setNextAnswer(*answer);
        selection.chooseTarget();
        // The comparisons below mean something only if the choice really opened the file.
        QVERIFY(files.isOpen(FileRole::Work));
        // Held, as the dump holds its blocks, until the files are closed.
        if (!written.isEmpty())
            files.putHeld(FileRole::Work, written);

        QCOMPARE(selection.removeUnusedWorkFile(), std::nullopt); // still open: nothing yet
        QVERIFY(TestFiles::exists(work));
        // Closing also brings the held block to disk. The size that decides about the removal is
        // therefore the final one.
        files.closeAll();
        QCOMPARE(selection.removeUnusedWorkFile(), std::nullopt);

        QCOMPARE(!TestFiles::exists(work), removed);
    }

    // A word before the dump when an image is already there, in the question when there
    // is one, else in a notice of its own.
    void anExistingImageIsToldOfBeforeTheDump_data()
    {
        QTest::addColumn<bool>("workExists");
        QTest::newRow("only the image exists") << false;
        QTest::newRow("the image and its work file exist") << true;
    }

    // One box in either case: a user who must answer the question about the work file is not shown
    // a second box about the image.
    void anExistingImageIsToldOfBeforeTheDump()
    {
        QFETCH(bool, workExists);
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("ti92.rom"));
        TestFiles::write(target, "an earlier image");
        if (workExists)
            TestFiles::write(dir.filePath(QStringLiteral("ti92.tmp")), "");
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(target);
        // Needed by the row with a work file, where the question is asked. The other row shows a
        // notice instead.
        prompts.setNextAnswer(Answer::Yes);
        selection.chooseTarget();

        QCOMPARE(prompts.boxes().size(), 1);
        const ScriptedPrompts::Box& box = prompts.boxes().first();
        // The same sentence is expected in both places: within the question's further text, or at
        // the start of the notice.
        const QString note = target + QStringLiteral(" already exists. The new image replaces it "
                                                     "once the dump is complete");
        if (workExists) {
            QCOMPARE(box.style, MessageStyle::YesNoCancelQuestion);
            QVERIFY2(box.informative.contains(QStringLiteral("it is empty")),
                     qPrintable(box.informative));
            QVERIFY2(box.informative.contains(note), qPrintable(box.informative));
        } else {
            QCOMPARE(box.style, MessageStyle::Information);
            QVERIFY2(box.text.startsWith(note), qPrintable(box.text));
        }
        // Choosing a target leaves the image as it is, since the note promises that it is replaced
        // only after a complete dump.
        QCOMPARE(TestFiles::read(target), QByteArray("an earlier image"));
        QVERIFY(files.isOpen(FileRole::Work));
    }

    // A later choice that opens no work file of its own: the earlier one must not take
    // this target's blocks, nor stay behind while this one's is deleted at the end.
    void aLaterChoiceWithoutItsWorkFileLeavesNoneOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel on the replace question, then the dialog") << "cancel";
        QTest::newRow("the look-up fails") << "look-up";
        QTest::newRow("the deletion after Yes fails") << "deletion";
    }

    // The first choice opens a work file, and the second one fails in the way its row names.
    // Afterwards the selection must stand at the second target with nothing open.
    void aLaterChoiceWithoutItsWorkFileLeavesNoneOpen()
    {
        QFETCH(QString, how);
        const QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.rom"));
        const QString kept = dir.filePath(QStringLiteral("kept.rom"));
        const QString keptWork = dir.filePath(QStringLiteral("kept.tmp"));
        if (how == QLatin1String("look-up"))
            QVERIFY(QFile::link(keptWork, keptWork)); // a loop: looking it up fails
        else
            TestFiles::write(keptWork, "kept");
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        // This choice succeeds and leaves first.tmp open, the state from which the second choice
        // has to get away.
        prompts.setNextFile(first);
        selection.chooseTarget();
        QVERIFY(files.isOpen(FileRole::Work));

        prompts.setNextFile(kept);
        if (how == QLatin1String("cancel")) {
            prompts.setNextAnswer(Answer::Cancel);
            // Cancel on the question opens the dialog again, so that needs an answer as well.
            prompts.setNextFile(std::nullopt);
        } else if (how == QLatin1String("deletion")) {
            prompts.setNextAnswer(Answer::Yes);
        }
        {
            // Optional because one row alone needs the hold. The enclosing block ends it before
            // the files are examined.
            std::optional<TestFiles::Undeletable> held;
            if (how == QLatin1String("deletion")) {
                held.emplace(keptWork);
                if (!held->holds())
                    QSKIP("this file system cannot hold a file against deletion");
            }
            selection.chooseTarget();
        }

        // The field, the proposal and the work file's name already belong to the second target. An
        // open file of the first would thus receive blocks meant for another image.
        QCOMPARE(targetField.text(), kept);
        QCOMPARE(selection.openDialog().fileName, kept);
        QCOMPARE(selection.workFileName(), keptWork);
        QVERIFY(!files.isOpen(FileRole::Work));
        // Made by the first choice and never written to, it went with that choice.
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("first.tmp"))));
        // In the look-up row the name is a link to itself, so there are no contents to read.
        if (how != QLatin1String("look-up"))
            QCOMPARE(TestFiles::read(keptWork), QByteArray("kept"));
    }

    // Another dump holds the work file (a.rom and a.bin share a.tmp): it is neither asked
    // about nor deleted, and nothing is opened.
    void aWorkFileAnotherDumpHoldsIsRefused()
    {
        const QString work = path(QStringLiteral("held.tmp"));
        // A second BinaryFiles in the same process plays the other dump, so the hold has to work
        // between two objects and not just between two programs.
        BinaryFiles otherDump;
        openWorkFile(otherDump, work);
        otherDump.put(FileRole::Work, std::nullopt, "blocks of the other dump");
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        // held.bin and the other dump's target differ, yet replacing the last three characters
        // leads both to held.tmp.
        prompts.setNextFile(path(QStringLiteral("held.bin")));
        // Queued so that a question asked by mistake would be answered with Yes and end in a
        // deletion, which the checks below would notice.
        prompts.setNextAnswer(Answer::Yes);

        QCOMPARE(selection.chooseTarget(), std::nullopt);

        QCOMPARE(prompts.boxes().size(), 1);
        QCOMPARE(prompts.boxes().first().style, MessageStyle::Exclamation);
        QCOMPARE(prompts.boxes().first().text,
                 QStringLiteral("The work file %1 is in use by another dump (brevin or "
                                "brevin-cli). Let that dump end, or choose another target name.")
                     .arg(work));
        QVERIFY(!files.isOpen(FileRole::Work));
        QCOMPARE(TestFiles::read(work), QByteArray("blocks of the other dump"));
    }

    // The column make is a small language read by refusedTargetsChangeNothing(): folder, fifo or
    // dangling tells what to create, a part after a colon tells where, work in front moves it to
    // the work file's name, and link: gives the aims of links. An empty text creates nothing.
    void refusedTargetsChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("make"); // what stands under the name beforehand
        QTest::addColumn<QString>("says");
        QTest::newRow("work file would be the target")
            << path(QStringLiteral("image.tmp")) << QString() << "its work file would be";
        QTest::newRow("too short") << QStringLiteral("ab") << QString() << "too short";
        // The folder is created so that the short name is the one reason left for a refusal.
        QTest::newRow("too short in a folder") << path(QStringLiteral("roms/ab")) << "folder:roms"
                                               << "too short";
        QTest::newRow("its folder is missing")
            << path(QStringLiteral("missing-folder/t.rom")) << QString() << "does not exist";
        QTest::newRow("its folder is a dangling link")
            << path(QStringLiteral("gone/t.rom")) << "dangling:gone"
            << "does not exist";
        QTest::newRow("a folder") << path(QStringLiteral("roms")) << "folder"
                                  << "is a folder";
        // Nothing is created, so the refusal must come from the form of the name.
        QTest::newRow("a name ending in a slash")
            << path(QStringLiteral("roms/")) << QString() << "names a folder";
        QTest::newRow("a name ending in two dots")
            << path(QStringLiteral("roms/..")) << QString() << "names a folder";
        QTest::newRow("a pipe") << path(QStringLiteral("pipe.rom")) << "fifo"
                                << "is not a regular file";
        // The image could not be written through them, which was found only at the end.
        QTest::newRow("a link to a missing folder")
            << path(QStringLiteral("dl.rom")) << "link:/nonexistent-dir/r.rom"
            << "is a symbolic link to \"/nonexistent-dir/r.rom\", which leads to no file";
        // A relative aim is resolved from the folder of the link, and the message repeats it as it
        // is written in the link.
        QTest::newRow("a relative link to a missing file")
            << path(QStringLiteral("rl.rom")) << "link:r.rom"
            << "is a symbolic link to \"r.rom\", which leads to no file";
        // The message names the first step of the chain, although it is the second link that leads
        // nowhere.
        QTest::newRow("a chain of links ending nowhere")
            << path(QStringLiteral("cl.rom")) << "link:middle.rom>r.rom"
            << "is a symbolic link to \"middle.rom\", which leads to no file";
        QTest::newRow("a loop of links") << path(QStringLiteral("ll.rom")) << "link:ll.rom"
                                         << "is a symbolic link to \"ll.rom\"";
        // The target itself is free. What stands in the way is a pipe called piped.tmp, the name
        // of its work file.
        QTest::newRow("its work file's name is a pipe")
            << path(QStringLiteral("piped.rom")) << "work fifo"
            << "would be the work file";
    }

    // First a good target is chosen, then the bad one. After the refusal all that the first choice
    // set up must still be in force, including its open work file.
    void refusedTargetsChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, make);
        QFETCH(QString, says);
        // The path at which the obstacle is created, which is also what gets cleaned up at the
        // end.
        QString made = make.startsWith(QLatin1String("work")) ? workFileNameFor(name) : name;
        // "link:a>b": a link at the name to a, and a link a to b.
        const QStringList chain = make.section(QLatin1Char(':'), 1).split(QLatin1Char('>'));
        // Tested before the general case with a colon, because this form contains one too and
        // would be taken for a place in the folder.
        if (make.startsWith(QLatin1String("link:"))) {
            QVERIFY(QFile::link(chain.first(), made));
            if (chain.size() > 1)
                QVERIFY(QFile::link(chain[1], path(chain.first())));
        } else if (make.contains(QLatin1Char(':'))) {
            // For folder:roms this gives the folder roms inside m_dir, not the target's own path.
            made = path(make.section(QLatin1Char(':'), 1)); // "what:where", in the folder
        }
        if (make.startsWith(QLatin1String("folder")))
            QVERIFY(QDir().mkpath(made));
        else if (make.startsWith(QLatin1String("dangling")))
            QVERIFY(QFile::link(path(QStringLiteral("nowhere")), made));
        else if (make.endsWith(QLatin1String("fifo")))
            QVERIFY(::mkfifo(QFile::encodeName(made).constData(), 0600) == 0);
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        // Named after the row, for instance "a pipe.rom", so that no work file of an earlier row
        // lies there and the first choice brings up no box.
        const QString kept =
            path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".rom"));
        prompts.setNextFile(kept);
        selection.chooseTarget();
        prompts.setNextFile(name);
        selection.chooseTarget();

        // The good choice was silent, so this one box belongs to the refused target.
        QCOMPARE(prompts.boxes().size(), 1);
        QCOMPARE(prompts.boxes().first().style, MessageStyle::Exclamation);
        QVERIFY(prompts.boxes().first().text.contains(name));
        QVERIFY2(prompts.boxes().first().text.contains(says),
                 qPrintable(prompts.boxes().first().text));
        QCOMPARE(targetField.text(), kept);
        QCOMPARE(selection.openDialog().fileName, kept);
        // The work file opened for the good target is still the one in use, so a refusal does not
        // cost the earlier choice.
        QCOMPARE(files.fileName(FileRole::Work), workFileNameFor(kept));
        // Still a pipe: the refusal did not delete it or put a file in its place.
        if (make.endsWith(QLatin1String("fifo")))
            QCOMPARE(FileSystem::entryAt(made), FileSystem::Entry::Other);
        // Later rows use the same shared folder, and the names with roms expect to start without
        // it.
        if (make.startsWith(QLatin1String("folder")))
            QDir(made).removeRecursively();
        else if (!make.isEmpty())
            QFile::remove(made);
        // A chain consists of two links. The first is gone already, and this removes the one in
        // the middle.
        if (make.startsWith(QLatin1String("link:")) && chain.size() > 1)
            QFile::remove(path(chain.first()));
    }

    // Every name is looked at, a hidden one too, and the work file is never written
    // through a link: the link is asked about, and Yes removes the link itself.
    void linksAndHiddenNamesUnderTheWorkFileName_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("opened");
        // The leading dot makes this row fail if hidden names are left out when the name is looked
        // up.
        QTest::newRow("hidden link, Yes: the link goes, a new file is opened")
            << QStringLiteral(".linked.rom") << Answer::Yes << true;
        QTest::newRow("link, No: refused, nothing written through it")
            << QStringLiteral("linked.rom") << Answer::No << false;
    }

    void linksAndHiddenNamesUnderTheWorkFileName()
    {
        QFETCH(QString, target);
        QFETCH(Answer, answer);
        QFETCH(bool, opened);
        // The file a careless write through the link would damage. Its contents are compared at
        // the end in both rows.
        const QString precious = path(QStringLiteral("precious"));
        TestFiles::write(precious, "the user's own file");
        const QString work = workFileNameFor(path(target));
        QVERIFY(QFile::link(precious, work));
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(path(target));
        prompts.setNextAnswer(answer);
        selection.chooseTarget();

        // Makes sure that first() below has a box to return.
        QVERIFY(!prompts.boxes().isEmpty());
        QCOMPARE(prompts.boxes().first().style, MessageStyle::YesNoCancelQuestion);
        QVERIFY2(
            prompts.boxes().first().informative.contains(work + QStringLiteral(" is taken by "
                                                                               "a symbolic link")),
            qPrintable(prompts.boxes().first().informative));
        QCOMPARE(files.isOpen(FileRole::Work), opened);
        // After Yes a byte is written and the name examined: it must be a plain file holding that
        // byte, which shows that the link was removed and not followed.
        if (opened) {
            files.put(FileRole::Work, std::nullopt, "P");
            files.closeAll();
            QVERIFY(!QFileInfo(work).isSymLink());
            QCOMPARE(TestFiles::read(work), QByteArray("P"));
        } else {
            // After No there are two boxes, the question and then the refusal, because keeping the
            // link leaves no place for a work file.
            QCOMPARE(prompts.boxes().size(), 2);
            QCOMPARE(prompts.boxes().last().style, MessageStyle::Exclamation);
            QVERIFY2(prompts.boxes().last().text.contains(QStringLiteral("symbolic link")),
                     qPrintable(prompts.boxes().last().text));
        }
        QCOMPARE(TestFiles::read(precious), QByteArray("the user's own file"));
        // The link goes before its aim. Both names must be free again, since a link cannot be
        // created over an existing one.
        QFile::remove(work);
        QFile::remove(precious);
    }

    // Yes was answered but the system refuses the deletion. The user must be told, and the old
    // file may not be opened for the new dump in its stead.
    void undeletableWorkFileAnsweredYes()
    {
        const QString target = path(QStringLiteral("held.rom"));
        const QString work = path(QStringLiteral("held.tmp"));
        TestFiles::write(work, "x");
        Selection run;
        auto& [prompts, files, targetField, selection] = run;
        prompts.setNextFile(target);
        prompts.setNextAnswer(Answer::Yes);
        {
            // The hold lasts for this block alone, so that the temporary folder can be removed
            // afterwards.
            const TestFiles::Undeletable held(work);
            if (!held.holds())
                QSKIP("this file system cannot hold a file against deletion");
            selection.chooseTarget();
        }
        // The question first, then the failure.
        QCOMPARE(prompts.boxes().size(), 2);
        QCOMPARE(prompts.boxes().last().style, MessageStyle::Exclamation);
        // The text depends on the system's reason, so it is only required to say something.
        QVERIFY(!prompts.boxes().last().text.isEmpty());
        // As after a cancelled question, the target stays chosen while no work file is open.
        QCOMPARE(targetField.text(), target);
        QVERIFY(!files.isOpen(FileRole::Work));
        QCOMPARE(TestFiles::read(work), QByteArray("x"));
    }
};

// No display is needed, because the dialog, the boxes and the text field are all replaced by the
// test's own objects.
QTEST_GUILESS_MAIN(TestTargetSelection)
#include "test_target_selection.moc"
