// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BinaryFiles.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Exercises BinaryFiles and FileSystem on real files and compares what lies on disk with what was
// written through them. Qt Test calls the private slots one by one, and a slot whose name ends in
// _data supplies the rows for the slot it is named after. The tests share one temporary folder, so
// they keep apart by using different file names. Open roles do not carry over, because each test
// that needs a BinaryFiles makes its own.
class TestBinaryFiles final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Only builds a name inside the temporary folder; nothing is created there until a test writes
    // or opens the file.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Reads and writes move one shared position. "XY" fills positions 3 and 4, so "Z" lands on 5
    // and leaves the "f" at 6; reading all six bytes then puts "!" at 7.
    void positionsCountFromOneAndOpenKeepsContents()
    {
        const QString name = path(QStringLiteral("a.bin"));
        TestFiles::write(name, "abcdef");
        BinaryFiles files;
        files.open(FileRole::Work, name);
        QCOMPARE(files.length(FileRole::Work), 6);
        QCOMPARE(files.get(FileRole::Work, 1, 2), QByteArray("ab"));
        files.put(FileRole::Work, 3, "XY");           // at a position
        files.put(FileRole::Work, std::nullopt, "Z"); // just after the last byte written
        QCOMPARE(files.get(FileRole::Work, 1, 6), QByteArray("abXYZf"));
        files.put(FileRole::Work, std::nullopt, "!"); // just after the last byte read
        files.close(FileRole::Work);
        QCOMPARE(TestFiles::read(name), QByteArray("abXYZf!"));
    }

    void readsReturnEveryByteAskedForOrFail()
    {
        const QString name = path(QStringLiteral("short.bin"));
        TestFiles::write(name, "abc");
        BinaryFiles files;
        files.open(FileRole::Work, name);
        // Two bytes from position 2 end exactly at the end of the file. Asking for three needs
        // position 4, which does not exist, and must throw instead of returning "bc".
        QCOMPARE(files.get(FileRole::Work, 2, 2), QByteArray("bc"));
        // A file that is shorter than its reader expects (it shrank meanwhile).
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.get(FileRole::Work, 2, 3));
    }

    void rewritingKeepsEarlierBytesOnlyWhileTheyAgree_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArrayList>("writes"); // from position 1 on
        QTest::addColumn<QByteArray>("after");
        // An empty first column means that no file exists beforehand, not that an empty one does.
        QTest::newRow("no earlier file")
            << QByteArray() << QByteArrayList{"abcd", "efgh"} << QByteArray("abcdefgh");
        // Only positions 1 to 4 are written and they agree, so "efghijkl" stays.
        QTest::newRow("the same contents again, stopped early")
            << QByteArray("abcdefghijkl") << QByteArrayList{"abcd"} << QByteArray("abcdefghijkl");
        // "abcd" agrees, but "WXYZ" differs from "efgh" at position 5, so the old tail "ijkl" must
        // go as well.
        QTest::newRow("other contents, stopped early")
            << QByteArray("abcdefghijkl") << QByteArrayList{"abcd", "WXYZ"}
            << QByteArray("abcdWXYZ");
        QTest::newRow("the first write disagrees")
            << QByteArray("abcdefghijkl") << QByteArrayList{"Xbcd"} << QByteArray("Xbcd");
        // "e" still matches at position 5 and "X" replaces "f" at 6. The last write then has
        // nothing earlier to compare with and simply extends the file.
        QTest::newRow("agreement ends part way through the earlier tail")
            << QByteArray("abcdef") << QByteArrayList{"abcd", "eX", "ab"} << QByteArray("abcdeXab");
        QTest::newRow("past the earlier end")
            << QByteArray("abc") << QByteArrayList{"abcd", "ef"} << QByteArray("abcdef");
    }

    void rewritingKeepsEarlierBytesOnlyWhileTheyAgree()
    {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArrayList, writes);
        QFETCH(QByteArray, after);
        const QString name = path(QStringLiteral("rewritten.bin"));
        // Rows reuse one file name, so what an earlier row left must go before a row that expects
        // no file.
        QFile::remove(name);
        if (!earlier.isEmpty())
            TestFiles::write(name, earlier);
        BinaryFiles files;
        files.openRewriting(FileRole::Work, name);
        // An empty write changes no bytes but sets the position, from which the writes without a
        // position carry on.
        files.put(FileRole::Work, 1, {});
        for (const QByteArray& bytes : writes)
            files.put(FileRole::Work, std::nullopt, bytes);
        // True at every moment, not only once closed: a killed program leaves no mix.
        QCOMPARE(TestFiles::read(name), after);
        // Closing must not cut off a tail that was kept: in the row that stops early, "efghijkl"
        // has to survive this too.
        files.close(FileRole::Work);
        QCOMPARE(TestFiles::read(name), after);
    }

    void heldBytesReachTheFileBeforeAnythingElse_data()
    {
        QTest::addColumn<QString>("then");
        for (const char* then : {"flush", "get", "length", "put", "close", "closeAll"})
            QTest::newRow(then) << QString::fromLatin1(then);
    }

    void heldBytesReachTheFileBeforeAnythingElse()
    {
        QFETCH(QString, then);
        const QString name = path(QStringLiteral("held.bin"));
        TestFiles::write(name, "ab");
        BinaryFiles files;
        files.openRewriting(FileRole::Work, name);
        // Position 3 is just after "ab", so the held bytes belong at positions 3 to 6.
        files.put(FileRole::Work, 3, {});
        files.putHeld(FileRole::Work, "cd");
        files.putHeld(FileRole::Work, "ef");
        QCOMPARE(TestFiles::read(name), QByteArray("ab")); // held in memory so far
        // Each branch makes one call that has to write out the held bytes first. A row name
        // without its own branch would end up in closeAll, so a new row needs a branch here.
        if (then == QLatin1String("flush"))
            files.flush(FileRole::Work);
        else if (then == QLatin1String("get"))
            QCOMPARE(files.get(FileRole::Work, 1, 6), QByteArray("abcdef"));
        else if (then == QLatin1String("length"))
            QCOMPARE(files.length(FileRole::Work), 6);
        else if (then == QLatin1String("put"))
            files.put(FileRole::Work, std::nullopt, "g");
        else if (then == QLatin1String("close"))
            files.close(FileRole::Work);
        else
            files.closeAll();
        // Only six bytes are compared because the "put" row adds a "g" as the seventh.
        QCOMPARE(TestFiles::read(name).first(6), QByteArray("abcdef"));
    }

    void aHeldWriteThatFailsIsRaisedAndTheFileStillCloses()
    {
        BinaryFiles files;
        // On Linux this device opens normally but fails each write with "no space left", so the
        // error shows up only when held bytes are written out.
        files.open(FileRole::Work, QStringLiteral("/dev/full"));
        files.putHeld(FileRole::Work, "payload!");
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.flush(FileRole::Work));
        // Holds bytes anew, so that close has something to write whatever the failed flush did
        // with the earlier ones.
        files.putHeld(FileRole::Work, "payload!");
        try {
            files.close(FileRole::Work);
            QFAIL("a close that could not write what was held said nothing");
        } catch (const PlatformFailure& failure) {
            // Looks for a word of the system's English message for a full device.
            QVERIFY2(failure.description().contains(QStringLiteral("space")),
                     qPrintable(failure.description()));
        }
        // The role must be free even though close threw; otherwise the next open would be refused
        // as a second one on the same role.
        QVERIFY(!files.isOpen(FileRole::Work));
        files.open(FileRole::Work, QStringLiteral("/dev/full"));
        files.putHeld(FileRole::Work, "payload!");
        files.closeAll(); // at the program's end nobody is left to tell
        QVERIFY(!files.isOpen(FileRole::Work));
    }

    void onlyRegularFilesAreRewrittenReplacedOrDeleted()
    {
        const QString pipe = path(QStringLiteral("pipe.rom"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        BinaryFiles files;
        // Nobody holds the other end of the pipe, so a plain blocking open for writing alone would
        // wait forever instead of throwing.
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.openRewriting(FileRole::Work, pipe));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.openReplacing(FileRole::Image, pipe));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure,
                                 files.openReplacing(FileRole::Image, m_dir.path()));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, FileSystem::remove(pipe));
        // The pipe is still there after the refused calls.
        QCOMPARE(FileSystem::entryAt(pipe), FileSystem::Entry::Other);
        QCOMPARE(FileSystem::entryAt(m_dir.path()), FileSystem::Entry::Folder);
        QCOMPARE(FileSystem::entryAt(path(QStringLiteral("none"))), FileSystem::Entry::Missing);

        // A link is deleted itself, never what it points to.
        const QString file = path(QStringLiteral("linked.rom"));
        const QString link = path(QStringLiteral("link.rom"));
        TestFiles::write(file, "kept");
        QVERIFY(QFile::link(file, link));
        // The kind reported for a link is that of its target, although remove acts on the link
        // itself.
        QCOMPARE(FileSystem::entryAt(link), FileSystem::Entry::File);
        FileSystem::remove(link);
        // This check follows links, so it would also be false for a link whose target had gone.
        // Reading the target next rules that out.
        QVERIFY(!QFileInfo::exists(link));
        QCOMPARE(TestFiles::read(file), QByteArray("kept"));
        QFile::remove(file);
        QFile::remove(pipe);
    }

    void rolesInUse()
    {
        BinaryFiles files;
        QVERIFY(!files.isOpen(FileRole::Work));
        // Neither "one" nor "two" exists yet, so these calls also show that open creates a missing
        // file.
        files.open(FileRole::Work, path(QStringLiteral("one")));
        QVERIFY(files.isOpen(FileRole::Work) && !files.isOpen(FileRole::Image));
        files.open(FileRole::Image, path(QStringLiteral("two")));
        QVERIFY(files.isOpen(FileRole::Image));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure,
                                 files.open(FileRole::Work, path(QStringLiteral("three"))));
        files.close(FileRole::Work);
        QVERIFY(!files.isOpen(FileRole::Work) && files.isOpen(FileRole::Image));
        files.close(FileRole::Work); // closing a closed file does nothing
    }

    void failuresCarryThePlatformsWords()
    {
        BinaryFiles files;
        try {
            files.open(FileRole::Work, path(QStringLiteral("no-such-folder/x")));
            QFAIL("opened a file in a missing folder");
        } catch (const PlatformFailure& failure) {
            QVERIFY(!failure.description().isEmpty());
        }
        // No file was opened for this role, so the write must throw.
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.put(FileRole::Image, std::nullopt, "x"));
    }

    void replacementAppearsOnlyWhenClosed()
    {
        const QString name = path(QStringLiteral("image.rom"));
        // The old contents are longer than the new, so writing over them in place would leave a
        // visible tail.
        TestFiles::write(name, "earlier image, longer than the new one");
        {
            BinaryFiles files;
            files.openReplacing(FileRole::Image, name);
            files.put(FileRole::Image, std::nullopt, "new");
            QCOMPARE(TestFiles::read(name), QByteArray("earlier image, longer than the new one"));
            files.close(FileRole::Image);
        }
        QCOMPARE(TestFiles::read(name), QByteArray("new"));
        {
            BinaryFiles files;
            files.openReplacing(FileRole::Image, name);
            files.put(FileRole::Image, std::nullopt, "half");
            // Unlike close, closeAll drops an unfinished replacement, and "new" from the block
            // above stays.
            files.closeAll(); // the program ended before the image was whole
        }
        QCOMPARE(TestFiles::read(name), QByteArray("new"));
        // Counts visible files with "image" in their names; a leftover partial file so named would
        // make it two. Other tests must therefore leave no such name in the shared folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("image")).size(),
                 1);
    }

    void lookUpAndRemove()
    {
        const QString name = path(QStringLiteral("look.tmp"));
        QCOMPARE(FileSystem::lookUp(name), QString());
        // A file of zero bytes must still be found, and the answer is its bare name without the
        // folder.
        TestFiles::write(name, "");
        QCOMPARE(FileSystem::lookUp(name), QStringLiteral("look.tmp"));
        QCOMPARE(FileSystem::lookUp(m_dir.path()), QString()); // folders do not match
        FileSystem::remove(name);
        QVERIFY(!TestFiles::exists(name));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, FileSystem::remove(name));
    }
};

// Supplies a main without a GUI, so no display is needed. The moc output is included afterwards
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestBinaryFiles)
#include "test_binary_files.moc"
