#include "BinaryFiles.h"
#include "FileSystem.h"
#include "PlatformFailure.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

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

    void numbersInUse()
    {
        BinaryFiles files;
        QCOMPARE(files.freeFile(), 1);
        files.open(1, path(QStringLiteral("one")));
        QCOMPARE(files.freeFile(), 2);
        files.open(2, path(QStringLiteral("two")));
        QCOMPARE(files.freeFile(), 3);
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, files.open(1, path(QStringLiteral("three"))));
        files.close(1);
        QCOMPARE(files.freeFile(), 1);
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
