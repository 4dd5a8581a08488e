// The raw input file of a run: a write that fails names the file and says why.
#include "engine/pipeline/RawExchange.h"
#include "imaging/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

TEST(EngineRawExchange, WriteFailuresNameTheFileAndTheReason)
{
    QTemporaryDir dir;
    CISImageEx picture;
    ASSERT_EQ(picture.Create(4, 4, 24), IS_OK);
    struct Case {
        const char* name;
        QString file;
        const char* reason;
        bool needsNonRoot;
    };
    // A link at the working name (never followed: here it points at a device that is always full); a folder
    // that does not exist; a folder without write right. The words for a full disk are checked below.
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("full.tmp")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const Case cases[] = {
        {"a link at the name", dir.filePath("full.tmp"), "cannot create", false},
        {"folder missing", dir.filePath("missing/full.tmp"), "folder missing", false},
        {"permission denied", dir.filePath("locked/full.tmp"), "permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // the superuser writes anywhere; the mapping is checked below
        const CStatus s = RawExchange::WriteInput(c.file, picture);
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.message().find(c.file.toStdString()), std::string::npos) << s.message();
        EXPECT_NE(s.message().find(c.reason), std::string::npos) << s.message();
    }
    // The failed write took away its partial file (here the link) and nothing else.
    EXPECT_FALSE(QFileInfo(dir.filePath("full.tmp")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists("/dev/full"));
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(EngineRawExchange, ReasonsInPlainWords)
{
    EXPECT_EQ(WriteFailureReason(ENOSPC), "disk full");
    EXPECT_EQ(WriteFailureReason(EACCES), "permission denied");
    EXPECT_EQ(WriteFailureReason(EPERM), "permission denied");
    EXPECT_EQ(WriteFailureReason(ENOENT), "folder missing");
    EXPECT_EQ(WriteFailureReason(EROFS), "read-only file system");
}
