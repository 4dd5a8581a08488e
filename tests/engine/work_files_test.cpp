// The working copies of the user's picture: the raw files of a full run are private to the user (files
// 0600 in a 0700 folder) while they exist and are gone when the run ends, however it ends; a named pipe
// at the result's name fails the run instead of blocking it.
#include "engine/document/AmpliorDoc.h"
#include "engine/pipeline/FullPipeline.h"
#include "tests/engine/support/FakeNeural.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct CPictureSource {
    explicit CPictureSource(CFakeNeural& fake)
    {
        const QString folder = fake.home.Home() + "/pics";
        QDir().mkpath(folder);
        path = folder + "/cat.png";
        CISImageEx pic;
        pic.Create(8, 6, 24);
        EXPECT_EQ(pic.Save(path.toStdU16String()), IS_OK);
        EXPECT_TRUE(doc.LoadPicture(path));
    }
    QString path;
    CAmpliorDoc doc;
};

// Opens a pipe at `path` for writing now and then while the test runs, so a reader that blocks on it is
// let go (it reads an empty file); `released` tells whether that was ever needed.
class CPipeRelease {
public:
    explicit CPipeRelease(QString path) : m_path(QFile::encodeName(path).toStdString())
    {
        m_thread = std::thread([this] {
            for (int i = 0; !m_stop; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (i < 50)
                    continue; // five seconds before anything counts as blocked
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    released = true;
                }
            }
        });
    }
    ~CPipeRelease()
    {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<bool> released{false};

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST(EngineWorkFiles, PrivateWhileTheRunLastsAndGoneWhenItEnds)
{
    struct Case {
        const char* what;
        const char* script;
        FullPipeline::COutcome outcome;
        const char* resultLine;   // prefix
    };
    const Case cases[] = {
        {"a finished run", "enlarge;modes;exit:0", FullPipeline::COutcome::Saved, "Finished:  "},
        {"a process that leaves no result", "modes;exit:0", FullPipeline::COutcome::Failed, "Process did not complete"},
        {"an unreadable result", "modes;header:0,0,3;exit:0", FullPipeline::COutcome::Failed,
         "Process did not complete (error reading temp files)"},
        // Not this run's own fresh result file, so it is never opened at all.
        {"a named pipe at the result's name", "modes;fifo;exit:0", FullPipeline::COutcome::Failed,
         "Process did not complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeNeural fake(c.script);
        CPictureSource src(fake);
        // An older version left the folders readable by others: a run makes them private again.
        const QString work = CUserDiffData::WorkFolder().FolderPath();
        for (const QString& folder : {work, QFileInfo(work).path()})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString input = fake.WorkFile(QStringLiteral("full.tmp"));
        const QString result = fake.WorkFile(QStringLiteral("full_x.tmp"));
        CJobState state;
        CRecordingHost host;
        CPipeRelease release(result);
        EXPECT_EQ(FullPipeline::Run(state, host, src.doc), c.outcome);
        EXPECT_FALSE(release.released) << "the run waited on the pipe";
        EXPECT_TRUE(state.resultLine.startsWith(QString::fromUtf8(c.resultLine))) << state.resultLine.toStdString();

        QFile modes(fake.WorkFile(QStringLiteral("fake-modes.txt")));
        ASSERT_TRUE(modes.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(modes.readAll()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], "600") << "the input while the process ran";
        if (c.outcome == FullPipeline::COutcome::Saved)
            EXPECT_EQ(lines[1], "600") << "the result";
        EXPECT_EQ(lines[2], "700") << "the working folder";
        EXPECT_EQ(lines[3], "700") << "the program's folder";
        // Nothing of the picture stays behind.
        EXPECT_FALSE(QFileInfo::exists(input));
        EXPECT_FALSE(QFileInfo::exists(result) || QFileInfo(result).isSymLink());
    }
}
