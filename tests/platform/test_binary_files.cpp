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

class TestBinaryFiles final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void positionsCountFromOneAndOpenKeepsContents()
    {
        const QString name = path(QStringLiteral("a.bin"));
        TestFiles::write(name, "abcdef");
        BinaryFiles files;
        files.open(1, name);
        QCOMPARE(files.length(1), 6);
        QCOMPARE(files.get(1, 1, 2), QByteArray("ab"));
        files.put(1, 3, "XY");           // at a position
        files.put(1, std::nullopt, "Z"); // just after the last byte written
        QCOMPARE(files.get(1, 1, 6), QByteArray("abXYZf"));
        files.put(1, std::nullopt, "!"); // just after the last byte read
        files.close(1);
        QCOMPARE(TestFiles::read(name), QByteArray("abXYZf!"));
    }

    void readsReturnEveryByteAskedForOrFail()
    {
        const QString name = path(QStringLiteral("short.bin"));
        TestFiles::write(name, "abc");
        BinaryFiles files;
        files.open(1, name);
        QCOMPARE(files.get(1, 2, 2), QByteArray("bc"));
        // A file that is shorter than its reader expects (it shrank meanwhile).
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.get(1, 2, 3));
    }

    void rewritingKeepsEarlierBytesOnlyWhileTheyAgree_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArrayList>("writes"); // from position 1 on
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no earlier file")
            << QByteArray() << QByteArrayList{"abcd", "efgh"} << QByteArray("abcdefgh");
        QTest::newRow("the same contents again, stopped early")
            << QByteArray("abcdefghijkl") << QByteArrayList{"abcd"} << QByteArray("abcdefghijkl");
        QTest::newRow("other contents, stopped early")
            << QByteArray("abcdefghijkl") << QByteArrayList{"abcd", "WXYZ"}
            << QByteArray("abcdWXYZ");
        QTest::newRow("the first write disagrees")
            << QByteArray("abcdefghijkl") << QByteArrayList{"Xbcd"} << QByteArray("Xbcd");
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
        QFile::remove(name);
        if (!earlier.isEmpty())
            TestFiles::write(name, earlier);
        BinaryFiles files;
        files.openRewriting(1, name);
        files.put(1, 1, {});
        for (const QByteArray& bytes : writes)
            files.put(1, std::nullopt, bytes);
        // True at every moment, not only once closed: a killed program leaves no mix.
        QCOMPARE(TestFiles::read(name), after);
        files.close(1);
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
        files.openRewriting(1, name);
        files.put(1, 3, {});
        files.putHeld(1, "cd");
        files.putHeld(1, "ef");
        QCOMPARE(TestFiles::read(name), QByteArray("ab")); // held in memory so far
        if (then == QLatin1String("flush"))
            files.flush(1);
        else if (then == QLatin1String("get"))
            QCOMPARE(files.get(1, 1, 6), QByteArray("abcdef"));
        else if (then == QLatin1String("length"))
            QCOMPARE(files.length(1), 6);
        else if (then == QLatin1String("put"))
            files.put(1, std::nullopt, "g");
        else if (then == QLatin1String("close"))
            files.close(1);
        else
            files.closeAll();
        QCOMPARE(TestFiles::read(name).first(6), QByteArray("abcdef"));
    }

    void aHeldWriteThatFailsIsRaisedAndTheFileStillCloses()
    {
        BinaryFiles files;
        files.open(1, QStringLiteral("/dev/full"));
        files.putHeld(1, "payload!");
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.flush(1));
        files.putHeld(1, "payload!");
        try {
            files.close(1);
            QFAIL("a close that could not write what was held said nothing");
        } catch (const PlatformFailure& failure) {
            QVERIFY2(failure.description().contains(QStringLiteral("space")),
                     qPrintable(failure.description()));
        }
        QVERIFY(!files.isOpen(1));
        files.open(1, QStringLiteral("/dev/full"));
        files.putHeld(1, "payload!");
        files.closeAll(); // at the program's end nobody is left to tell
        QVERIFY(!files.isOpen(1));
    }

    void onlyRegularFilesAreRewrittenReplacedOrDeleted()
    {
        const QString pipe = path(QStringLiteral("pipe.rom"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        BinaryFiles files;
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.openRewriting(1, pipe));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.openReplacing(2, pipe));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.openReplacing(2, m_dir.path()));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, FileSystem::remove(pipe));
        QCOMPARE(FileSystem::entryAt(pipe), FileSystem::Entry::Other);
        QCOMPARE(FileSystem::entryAt(m_dir.path()), FileSystem::Entry::Folder);
        QCOMPARE(FileSystem::entryAt(path(QStringLiteral("none"))), FileSystem::Entry::Missing);

        // A link is deleted itself, never what it points to.
        const QString file = path(QStringLiteral("linked.rom"));
        const QString link = path(QStringLiteral("link.rom"));
        TestFiles::write(file, "kept");
        QVERIFY(QFile::link(file, link));
        QCOMPARE(FileSystem::entryAt(link), FileSystem::Entry::File);
        FileSystem::remove(link);
        QVERIFY(!QFileInfo::exists(link));
        QCOMPARE(TestFiles::read(file), QByteArray("kept"));
        QFile::remove(file);
        QFile::remove(pipe);
    }

    void numbersInUse()
    {
        BinaryFiles files;
        QVERIFY(!files.isOpen(1));
        files.open(1, path(QStringLiteral("one")));
        QVERIFY(files.isOpen(1) && !files.isOpen(2));
        files.open(2, path(QStringLiteral("two")));
        QVERIFY(files.isOpen(2));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.open(1, path(QStringLiteral("three"))));
        files.close(1);
        QVERIFY(!files.isOpen(1) && files.isOpen(2));
        files.close(1); // closing a closed number does nothing
    }

    void failuresCarryThePlatformsWords()
    {
        BinaryFiles files;
        try {
            files.open(1, path(QStringLiteral("no-such-folder/x")));
            QFAIL("opened a file in a missing folder");
        } catch (const PlatformFailure& failure) {
            QVERIFY(!failure.description().isEmpty());
        }
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.put(3, std::nullopt, "x"));
    }

    void replacementAppearsOnlyWhenClosed()
    {
        const QString name = path(QStringLiteral("image.rom"));
        TestFiles::write(name, "earlier image, longer than the new one");
        {
            BinaryFiles files;
            files.openReplacing(2, name);
            files.put(2, std::nullopt, "new");
            QCOMPARE(TestFiles::read(name), QByteArray("earlier image, longer than the new one"));
            files.close(2);
        }
        QCOMPARE(TestFiles::read(name), QByteArray("new"));
        {
            BinaryFiles files;
            files.openReplacing(2, name);
            files.put(2, std::nullopt, "half");
            files.closeAll(); // the program ended before the image was whole
        }
        QCOMPARE(TestFiles::read(name), QByteArray("new"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("image")).size(),
                 1);
    }

    void lookUpAndRemove()
    {
        const QString name = path(QStringLiteral("look.tmp"));
        QCOMPARE(FileSystem::lookUp(name), QString());
        TestFiles::write(name, "");
        QCOMPARE(FileSystem::lookUp(name), QStringLiteral("look.tmp"));
        QCOMPARE(FileSystem::lookUp(m_dir.path()), QString()); // folders do not match
        FileSystem::remove(name);
        QVERIFY(!TestFiles::exists(name));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, FileSystem::remove(name));
    }
};

QTEST_GUILESS_MAIN(TestBinaryFiles)
#include "test_binary_files.moc"
