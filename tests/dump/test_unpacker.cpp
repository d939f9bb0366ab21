// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/DumpFailure.h"
#include "dump/DumpState.h"
#include "dump/Unpacker.h"
#include "engine/SevenBit.h"
#include "platform/BinaryFiles.h"
#include "platform/PlatformFailure.h"
#include "platform/ProgramResources.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kOneMegabyte = 1048576;
constexpr qint64 kTwoMegabytes = 2097152;

// A work file whose blocks carry the repeating data values 0..127.
QByteArray workFile(qint64 bytes)
{
    QByteArray work(bytes, Qt::Uninitialized);
    // Bit 7 is set in every byte, so a test has to clear it somewhere to make the unpacking stop.
    for (qint64 i = 0; i < bytes; ++i)
        work[i] = static_cast<char>(0x80 | (i & 0x7F));
    return work;
}

// One conversion in its own temporary folder. The members are initialised in the order they are
// declared, and later ones use earlier ones: the paths need dir, and the unpacker needs files,
// state and the pump. Keep that order when adding a member.
struct Unpacking
{
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("ti92.rom"));
    QString work = dir.filePath(QStringLiteral("ti92.tmp"));
    ProgramResources program{nullptr};
    BinaryFiles& files = program.files;
    DumpState state;
    Unpacker unpacker{files, state, program.pump};
    bool connected = true;

    Unpacking(qint64 imageSize, const QByteArray& workBytes)
    {
        TestFiles::write(work, workBytes);
        files.open(FileRole::Work, work);
        // Sizes and positions up to 2 MB are whole numbers that a float holds exactly, so the
        // tests can compare them for equality. The position and elapsed time set here differ from
        // those expected after a conversion, which shows that unpack() changed them.
        state.setImageSize(static_cast<float>(imageSize));
        state.setPosition(static_cast<float>(imageSize - 1));
        state.setElapsed(41);
    }

    // Lists every plain file in the folder, so a leftover temporary file would show up in the
    // comparisons.
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files); }
};

} // namespace

class TestUnpacker final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeImagesReplaceAnEarlierTarget_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("workBytes");
        // Work files hold whole blocks of eight: 1 MB takes 149797 blocks, or 1198376 bytes, of
        // which the last three are not needed. For 2 MB the last six are not.
        QTest::newRow("1 MB") << kOneMegabyte << qint64(1198376);
        QTest::newRow("2 MB") << kTwoMegabytes << qint64(2396752);
    }

    void wholeImagesReplaceAnEarlierTarget()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, workBytes);
        QByteArray work = workFile(workBytes);
        // The tail after the last byte read is never looked at.
        for (qint64 i = SevenBit::workBytesNeeded(size); i < workBytes; ++i)
            work[i] = 0x00;
        Unpacking run(size, work);
        // Larger than either image, so old bytes left behind the new image would make the
        // comparison fail.
        TestFiles::write(run.target, QByteArray(3 * 1024 * 1024, 'x'));

        run.unpacker.unpack(run.target, run.connected);
        QVERIFY(!run.connected);
        QCOMPARE(run.state.status(), QStringLiteral("Converting..."));
        QCOMPARE(run.state.elapsed(), 0.0f);
        QCOMPARE(run.state.position(), static_cast<float>(size));
        // After unpack() and then complete(), the work file is gone and both file roles are
        // closed.
        run.unpacker.complete(run.work);

        QByteArray expected(size, Qt::Uninitialized);
        // The reference is made in memory in one call, so this test checks the file handling; the
        // bit layout has its own tests.
        QVERIFY(!SevenBit::unpack(work.toStdString(), 1, size, expected.data()));
        QCOMPARE(TestFiles::read(run.target), expected);
        QCOMPARE(run.folder(), QStringList{QStringLiteral("ti92.rom")});
        QVERIFY(!run.files.isOpen(FileRole::Work) && !run.files.isOpen(FileRole::Image));
    }

    void aByteWithoutBitSevenFailsAtItsStepAndKeepsTheEarlierTarget()
    {
        QByteArray work = workFile(1198376);
        work[2] = 0x7F; // work-file position 3, first read by step 2
        Unpacking run(kOneMegabyte, work);
        TestFiles::write(run.target, "earlier image");
        try {
            run.unpacker.unpack(run.target, run.connected);
            QFAIL("unpacked a byte without bit 7");
        } catch (const PlatformFailure& failure) {
            QCOMPARE(failure.description(), PlatformFailure::overflow().description());
        }
        QVERIFY(run.connected);
        // The position stays at the step that failed, and connected above is still true, unlike
        // after a finished conversion.
        QCOMPARE(run.state.position(), 2.0f);
        run.program.programEnd.end(1); // what the failure report does next
        QCOMPARE(TestFiles::read(run.target), QByteArray("earlier image"));
        QCOMPARE(TestFiles::read(run.work), work);
        // Just the work file and the earlier target: no partly written image remains.
        QCOMPARE(run.folder().size(), 2);
    }

    void aShortWorkFileFailsBeforeWriting()
    {
        Unpacking run(kOneMegabyte, workFile(1198372)); // one byte short of what is read
        QString failureText;
        try {
            run.unpacker.unpack(run.target, run.connected);
            QFAIL("no failure");
        } catch (const DumpFailure& failure) {
            failureText = failure.text;
        }
        // The message names the number of bytes needed, not the number found.
        QVERIFY(failureText.contains(QStringLiteral("1198373")));
        // The length is checked before an image file is opened, so nothing has to be cleaned up.
        QVERIFY(!run.files.isOpen(FileRole::Image));
        QVERIFY(!TestFiles::exists(run.target));
        QCOMPARE(run.folder(), QStringList{QStringLiteral("ti92.tmp")});
    }

    void anImageThatCannotBePutInPlaceKeepsTheWorkFile()
    {
        Unpacking run(kOneMegabyte, workFile(1198376));
        // The folder does not exist, so the image cannot reach its target. The work file must
        // survive even the program's end, as it still holds the dump.
        const QString target = run.dir.filePath(QStringLiteral("no-such-folder/ti92.rom"));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, run.unpacker.unpack(target, run.connected));
        run.program.programEnd.end(1);
        QVERIFY(TestFiles::exists(run.work));
    }
};

QTEST_GUILESS_MAIN(TestUnpacker)
#include "test_unpacker.moc"
