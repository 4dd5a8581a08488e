// amplior-cli end to end with the real neural process and real networks: every process code on a tiny
// picture, output names, usage errors, aborts and a missing network. Each test runs in its own HOME and
// XDG_RUNTIME_DIR, so parallel test runs never share working files or the endpoint.
#include "imaging/CISImageEx.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <ostream>

namespace {

const QString kBin = QStringLiteral(AMPLIOR_BIN_DIR);

class CliRun {
public:
    CliRun()
    {
        QDir root(dir.path());
        root.mkpath("home/.config");
        root.mkpath("runtime");
        QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        root.mkpath("pics");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        env.insert("OMP_NUM_THREADS", "1");
    }

    QString Pics() const { return dir.filePath("pics"); }

    // A w x h picture with a gradient, as PNG.
    QString MakePicture(const QString& name, unsigned w, unsigned h)
    {
        CISImageEx pic;
        EXPECT_EQ(pic.Create(w, h, 24), IS_OK);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                uint8_t* p = pic.Row(y) + x * 3;
                p[0] = uint8_t(x * 255 / std::max(1u, w - 1));
                p[1] = uint8_t(y * 255 / std::max(1u, h - 1));
                p[2] = 128;
            }
        const QString path = Pics() + "/" + name;
        EXPECT_EQ(pic.Save(path.toStdU16String()), IS_OK);
        return path;
    }

    void Start(const QStringList& args, const QString& program = kBin + "/amplior-cli")
    {
        process.setProcessEnvironment(env);
        process.start(program, args);
        ASSERT_TRUE(process.waitForStarted());
    }
    int Finish()
    {
        EXPECT_TRUE(process.waitForFinished(300000));
        out = QString::fromLocal8Bit(process.readAllStandardOutput());
        err = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int Run(const QStringList& args, const QString& program = kBin + "/amplior-cli")
    {
        Start(args, program);
        return Finish();
    }

    // The pid of the neural process the front end started, once it runs (0 after a time-out).
    qint64 WaitForNeuralChild()
    {
        QElapsedTimer t;
        t.start();
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(process.processId());
        while (t.elapsed() < 60000) {
            QFile f(children);
            if (f.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> pids = f.readAll().split(' ');
                if (!pids.isEmpty() && pids.front().trimmed().toLongLong() > 0)
                    return pids.front().trimmed().toLongLong();
            }
            QThread::msleep(20);
        }
        return 0;
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    QProcess process;
    QString out, err;
};

std::unique_ptr<CISImageEx> Load(const QString& path)
{
    auto pic = std::make_unique<CISImageEx>();
    EXPECT_EQ(pic->Load(path.toStdU16String()), IS_OK) << path.toStdString();
    return pic;
}

bool ModelsInstalled()
{
    return QFile::exists(kBin + "/models/names.json");
}

} // namespace

struct CCodeCase {
    const char* code;
    unsigned w, h, rw, rh;
    const char* reframe;
};

void PrintTo(const CCodeCase& c, std::ostream* os)
{
    *os << c.code;
}

class CliEveryCode : public ::testing::TestWithParam<CCodeCase> {};

TEST_P(CliEveryCode, GivesTheRightSizeAndName)
{
    ASSERT_TRUE(ModelsInstalled()) << "the networks are missing from " << kBin.toStdString()
                                   << "/models: run ./test (or scripts/fetch-models.sh) first";
    const CCodeCase& c = GetParam();
    CliRun run;
    const QString pic = run.MakePicture("cat.png", c.w, c.h);
    QStringList args{"-q", "--cpu", "-p", c.code, pic};
    if (*c.reframe)
        args << "--reframe" << c.reframe;
    ASSERT_EQ(run.Run(args), 0) << c.code << ": " << run.err.toStdString();
    const QString expected = run.Pics() + "/cat__ups.jpg";
    EXPECT_EQ(run.out, expected + "\n");
    const auto result = Load(expected);
    EXPECT_EQ(result->Width, c.rw);
    EXPECT_EQ(result->Height, c.rh);
}

INSTANTIATE_TEST_SUITE_P(
    CliEndToEnd, CliEveryCode,
    ::testing::Values(
        CCodeCase{"01DFC", 12, 8, 48, 32, ""}, CCodeCase{"05DUS", 12, 8, 48, 32, ""},
        CCodeCase{"01DFCplus", 12, 8, 48, 32, ""}, CCodeCase{"05DARTRE", 12, 8, 48, 32, ""},
        CCodeCase{"02DFSM", 12, 8, 48, 32, ""}, CCodeCase{"03DFNET", 12, 8, 48, 32, ""},
        CCodeCase{"04DFV", 12, 8, 48, 32, ""}, CCodeCase{"PIX", 12, 8, 96, 64, ""},
        CCodeCase{"TXT", 12, 8, 48, 32, ""},
        CCodeCase{"BRU1", 12, 8, 48, 32, ""},     // never enlarged before the network
        CCodeCase{"BRU2", 1000, 2, 6000, 12, ""}, // enlarged to the base 1500 first: a thin picture stays small
        CCodeCase{"BRU3", 12, 8, 48, 32, ""}, CCodeCase{"BRU4", 12, 8, 48, 32, ""},
        CCodeCase{"NR1", 12, 8, 12, 8, ""},       // halved, enlarged, back to the source size
        CCodeCase{"CFM", 12, 8, 20, 8, "0.3,0.7,0,1,0.38,20x8"}),
    [](const ::testing::TestParamInfo<CCodeCase>& info) { return std::string(info.param.code); });

TEST(CliEndToEnd, FoldersRunInNameOrderAndNamesCountUp)
{
    ASSERT_TRUE(ModelsInstalled()) << "the networks are missing: run ./test first";
    CliRun run;
    run.MakePicture("b.png", 8, 8);
    run.MakePicture("a.png", 6, 4);
    QDir().mkpath(run.dir.filePath("out"));
    const QString out = run.dir.filePath("out");
    ASSERT_EQ(run.Run({"-q", "--cpu", "-p", "05DUS", "--format", "png", "--suffix", "big", "--folder", out,
                       run.Pics()}),
              0)
        << run.err.toStdString();
    EXPECT_EQ(run.out, out + "/a_big.png\n" + out + "/b_big.png\n");
    ASSERT_EQ(run.Run({"-q", "--cpu", "-p", "05DUS", "--format", "png", "--suffix", "big", "--folder", out,
                       run.Pics() + "/a.png"}),
              0);
    EXPECT_EQ(run.out, out + "/a_big_001.png\n");
    EXPECT_EQ(Load(out + "/a_big_001.png")->Width, 24u);
}

TEST(CliEndToEnd, UsageErrorsAndUnreadablePictures)
{
    CliRun run;
    struct Case { QStringList args; int status; const char* says; };
    const Case cases[] = {
        {{"-p", "01dfc", "x.png"}, 2, "unknown process code"},
        {{"--format", "gif", "x.png"}, 2, "--format"},
        {{"--largest", "0", "x.png"}, 2, "--largest"},
        {{"--suffix", "a/b", "x.png"}, 2, "--suffix: the suffix must not hold a path separator"},
        {{"--suffix", "a*b", "x.png"}, 2, "--suffix: the suffix must not hold any of"},
        {{"--folder", "/no/such/folder", "x.png"}, 2, "--folder"},
        {{"-p", "CFM", "x.png"}, 2, "--reframe"},
        {{"--reframe", "0.3,0.7,0,1,0.38", "x.png"}, 2, "--reframe"},
        {{}, 2, "no picture"},
        {{"--bogus"}, 2, "bogus"},
        {{run.Pics() + "/missing.png"}, 1, "missing.png: file not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run.Run(c.args), c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(run.Run({"--help"}), 0);
    EXPECT_TRUE(run.out.contains("--process"));
    EXPECT_EQ(run.Run({"--version"}), 0);
    EXPECT_TRUE(run.out.startsWith("amplior-cli "));
}

TEST(CliEndToEnd, KilledNeuralProcessAndInterruptLeaveNoOutput)
{
    ASSERT_TRUE(ModelsInstalled()) << "the networks are missing: run ./test first";
    {
        CliRun run;
        const QString pic = run.MakePicture("cat.png", 64, 48);
        run.Start({"-q", "--cpu", "-p", "01DFC", pic});
        const qint64 child = run.WaitForNeuralChild();
        ASSERT_GT(child, 0);
        ::kill(pid_t(child), SIGKILL);
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_TRUE(run.err.contains("cat.png: Process did not complete\n")) << run.err.toStdString();
        EXPECT_EQ(QDir(run.Pics()).entryList(QDir::Files), QStringList{"cat.png"});
    }
    {
        CliRun run;
        const QString pic = run.MakePicture("cat.png", 64, 48);
        run.Start({"-q", "--cpu", "-p", "01DFC", pic, pic});
        ASSERT_GT(run.WaitForNeuralChild(), 0);
        ::kill(pid_t(run.process.processId()), SIGINT);
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_TRUE(run.err.contains("cat.png: Process did not complete (Aborted by user)")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("not processed (interrupted)"));
        EXPECT_EQ(QDir(run.Pics()).entryList(QDir::Files), QStringList{"cat.png"});
    }
}

TEST(CliEndToEnd, MissingNetworkIsAFailureWithoutOutput)
{
    // A copy of the programs beside an empty models folder.
    CliRun run;
    const QString bin = run.dir.filePath("bin");
    QDir().mkpath(bin + "/models");
    ASSERT_TRUE(QFile::copy(kBin + "/amplior-cli", bin + "/amplior-cli"));
    ASSERT_TRUE(QFile::copy(kBin + "/dovazeze", bin + "/dovazeze"));
    const QString pic = run.MakePicture("cat.png", 12, 8);
    EXPECT_EQ(run.Run({"-q", "--cpu", pic}, bin + "/amplior-cli"), 1);
    EXPECT_TRUE(run.err.contains("cat.png: Process did not complete")) << run.err.toStdString();
    EXPECT_EQ(QDir(run.Pics()).entryList(QDir::Files), QStringList{"cat.png"});
}

#include <lcms2.h>

TEST(CliEndToEnd, ResultsKeepProfileAndMetadataUnlessTurnedOff)
{
    ASSERT_TRUE(ModelsInstalled()) << "the networks are missing: run ./test first";
    CliRun run;
    // A JPEG with an sRGB profile and EXIF naming a camera, written by the container itself.
    std::vector<uint8_t> profile;
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(srgb, nullptr, &size);
        profile.resize(size);
        cmsSaveProfileToMem(srgb, profile.data(), &size);
        cmsCloseProfile(srgb);
    }
    const std::vector<uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0f, 0x01, 2, 0, 4, 0, 0, 0,
                                       'C', 'a', 'm', 0, 0, 0, 0, 0};
    const QString png = run.MakePicture("cam.png", 8, 6);
    CISImageEx pic;
    ASSERT_EQ(pic.Load(png.toStdU16String()), IS_OK);
    pic.Metadata.iccProfile = profile;
    pic.Metadata.exif = exif;
    const QString jpg = run.Pics() + "/cam.jpg";
    ASSERT_EQ(pic.Save(jpg.toStdU16String()), IS_OK);
    QFile::remove(png);

    struct Case { QStringList options; bool profileKept, exifKept; };
    const Case cases[] = {
        {{}, true, true},
        {{"--no-colour-profile"}, false, true},
        {{"--no-metadata"}, true, false},
        {{"--no-colour-profile", "--no-metadata"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ASSERT_EQ(run.Run(QStringList{"-q", "--cpu", "-p", "05DUS"} + c.options + QStringList{jpg}), 0)
            << run.err.toStdString();
        const auto result = Load(run.out.trimmed());
        EXPECT_EQ(result->Width, 32u);
        EXPECT_EQ(result->Metadata.iccProfile == profile, c.profileKept);
        EXPECT_EQ(result->Metadata.iccProfile.empty(), !c.profileKept);
        EXPECT_EQ(!result->Metadata.exif.empty(), c.exifKept);
        QFile::remove(run.out.trimmed());
    }
    ASSERT_EQ(run.Run({"--help"}), 0);
    for (const char* option : {"--no-colour-profile", "--no-metadata", "--no-transparency"})
        EXPECT_TRUE(run.out.contains(option)) << option;
    EXPECT_TRUE(run.out.contains("on by default"));
}

TEST(CliEndToEnd, TransparencyIsKeptAsPngLaidOnWhiteAsJpegAndDroppedWhenTurnedOff)
{
    ASSERT_TRUE(ModelsInstalled()) << "the networks are missing: run ./test first";
    CliRun run;
    // 8 x 8 RGBA: a transparent one-pixel border (colour black, as tools leave it) around opaque (200, 40, 10).
    CISImageEx sprite;
    ASSERT_EQ(sprite.Create(8, 8, 32), IS_OK);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            const bool border = x == 0 || y == 0 || x == 7 || y == 7;
            const uint8_t px[4] = {uint8_t(border ? 0 : 200), uint8_t(border ? 0 : 40), uint8_t(border ? 0 : 10),
                                   uint8_t(border ? 0 : 255)};
            std::copy(px, px + 4, sprite.Row(y) + 4 * x);
        }
    QDir().mkpath(run.Pics());
    const QString png = run.Pics() + "/sprite.png";
    ASSERT_EQ(sprite.Save(png.toStdU16String(), IS_FT_PNG_ALPHA), IS_OK);

    struct Case {
        QStringList options;
        unsigned size;     // the result's width and height
        bool alpha;        // a PNG with alpha comes back
        unsigned hardRing; // result pixels from the edge that are fully transparent (or, JPEG, white)
        int cornerLevel;   // the corner's red level without alpha: white laid, or the black it held
    };
    const Case cases[] = {
        {{"--format", "png"}, 32, true, 2, -1},
        {{"--format", "png", "-p", "PIX"}, 64, true, 8, -1}, // nearest: the whole 8x border stays hard
        {{"--format", "jpg"}, 32, false, 0, 250},
        {{"--format", "png", "--no-transparency"}, 32, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ASSERT_EQ(run.Run(QStringList{"-q", "--cpu"} + c.options + QStringList{png}), 0) << run.err.toStdString();
        const QString saved = run.out.trimmed();
        CISImageEx result;
        result.LoadAsRGBA = c.alpha;
        ASSERT_EQ(result.Load(saved.toStdU16String()), IS_OK);
        ASSERT_EQ(result.Width, c.size);
        ASSERT_EQ(result.Height, c.size);
        ASSERT_EQ(result.BitsPerPixel, c.alpha ? 32u : 24u);
        if (c.alpha) {
            for (unsigned i = 0; i < c.size; ++i)
                for (unsigned d = 0; d < c.hardRing; ++d) {
                    ASSERT_EQ(result.Row(d)[4 * i + 3], 0) << i << "," << d;
                    ASSERT_EQ(result.Row(c.size - 1 - d)[4 * i + 3], 0) << i << "," << d;
                    ASSERT_EQ(result.Row(i)[4 * d + 3], 0) << i << "," << d;
                    ASSERT_EQ(result.Row(i)[4 * (c.size - 1 - d) + 3], 0) << i << "," << d;
                }
            EXPECT_EQ(result.Row(c.size / 2)[4 * (c.size / 2) + 3], 255);
        } else if (c.cornerLevel > 0) {
            EXPECT_GE(result.Row(0)[0], c.cornerLevel);
        } else {
            EXPECT_LE(result.Row(0)[0], 10);
        }
        // The opaque centre stays red whatever happens to the border.
        const uint8_t* centre = result.Row(c.size / 2) + (c.alpha ? 4 : 3) * (c.size / 2);
        EXPECT_GE(centre[0], 170);
        EXPECT_LE(centre[1], 80);
        QFile::remove(saved);
    }
}
