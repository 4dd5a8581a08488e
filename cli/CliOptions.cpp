#include "cli/CliOptions.h"

#include "engine/catalogue/Catalogue.h"
#include "engine/pipeline/OutputNaming.h"
#include "engine/settings/SettingsStore.h"
#include "imaging/CISImageEx.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void Print(FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

std::optional<int> PositiveInt(const QString& text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

bool IsPictureFile(const QFileInfo& info)
{
    const std::u16string name = info.fileName().toStdU16String();
    return info.isFile() && (CISImageEx::FileTypeFromExtension(name) != IS_FT_UNKNOWN || CISImageEx::IsRawFileName(name));
}

} // namespace

std::optional<CReframeRequest> ParseReframe(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 6)
        return std::nullopt;
    double v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || v[i] < 0.0 || v[i] > 1.0)
            return std::nullopt;
    }
    const QStringList size = parts[5].trimmed().toLower().split(u'x');
    if (size.size() != 2)
        return std::nullopt;
    const auto w = PositiveInt(size[0], 1, 100000), h = PositiveInt(size[1], 1, 100000);
    if (!w || !h)
        return std::nullopt;
    CReframeRequest r;
    // The tool's normalisation: lines in order, never on top of each other.
    r.params.x1 = std::min(v[0], v[1]);
    r.params.x2 = std::max(v[0], v[1]);
    r.params.y1 = std::min(v[2], v[3]);
    r.params.y2 = std::max(v[2], v[3]);
    if (r.params.x1 == r.params.x2)
        r.params.x2 = r.params.x1 + 0.01;
    if (r.params.y1 == r.params.y2)
        r.params.y2 = r.params.y1 + 0.01;
    r.params.s = v[4];
    r.width = *w;
    r.height = *h;
    return r;
}

QStringList ExpandInputs(const QStringList& inputs)
{
    QStringList files;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (!info.isDir()) {
            files << info.absoluteFilePath();
            continue;
        }
        const QFileInfoList entries = QDir(input).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& e : entries)
            if (IsPictureFile(e))
                files << e.absoluteFilePath();
    }
    return files;
}

CCliOptions ParseCliOptions(const QCoreApplication& app, std::optional<int>& exitNow)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Enlarges pictures with the processes of Amplior. Each result is saved as\n"
                       "<title>_<suffix>.jpg (or .png) beside the input or in --folder, with _001, _002, ...\n"
                       "when the name is taken; the saved path is printed, one line per picture.\n"
                       "Folders are processed like a batch, their pictures in name order.\n"
                       "A result keeps the input's colour profile, its metadata (EXIF, IPTC, XMP; the EXIF\n"
                       "made true for the result: orientation, size, resolution, no old thumbnail) and, saved\n"
                       "as PNG, its transparency; each is on by default and --no-... turns it off.\n"
                       "Exit status: 0 all saved, 1 a picture failed, 2 usage error."));
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    QStringList codes;
    for (const CCatalogueEntry& e : Catalogue::Entries())
        codes << e.code;
    const QCommandLineOption process({"p", "process"},
                                     "Process code: " + codes.join(", ") + " (default " + Catalogue::kDefaultCode + ").",
                                     "CODE", Catalogue::kDefaultCode);
    const QCommandLineOption cpu("cpu", "Run the network on the CPU.");
    const QCommandLineOption gpu("gpu", "Run the network on graphics device N.", "N");
    const QCommandLineOption suffix("suffix", "Suffix of the output names (default _ups).", "S");
    const QCommandLineOption folder("folder", "Save into this folder instead of beside the input.", "DIR");
    const QCommandLineOption format("format", "Output format: jpg (default) or png.", "jpg|png");
    const QCommandLineOption largest("largest", "Largest side of a result (default: the stored setting, 12000).", "N");
    const QCommandLineOption largestSim("largest-sim", "Largest side of a BRU4 result (default 4800).", "N");
    const QCommandLineOption iterations("iterations", "Simplify passes of BRU4 (default 3).", "N");
    const QCommandLineOption reframe("reframe",
                                     "Content reframe before processing: subject lines x1,x2,y1,y2 (fractions), "
                                     "side factor s, new frame WIDTHxHEIGHT. With -p CFM only the reframe runs.",
                                     "x1,x2,y1,y2,s,WxH");
    const QCommandLineOption quiet({"q", "quiet"}, "No progress on standard error.");
    const QCommandLineOption noProfile("no-colour-profile",
                                       "Do not carry the input's embedded colour profile into the result "
                                       "(carried by default).");
    const QCommandLineOption noMetadata("no-metadata",
                                        "Do not carry the input's EXIF, IPTC and XMP metadata into the result "
                                        "(carried by default).");
    const QCommandLineOption noAlpha("no-transparency",
                                     "Drop the input's transparency as if it were opaque (kept by default: "
                                     "PNG results keep it, JPEG results are laid on white).");
    parser.addOptions({help, version, process, cpu, gpu, suffix, folder, format, largest, largestSim, iterations,
                       reframe, quiet, noProfile, noMetadata, noAlpha});
    parser.addPositionalArgument("PICTURE", "Picture files or folders.", "PICTURE...");

    CCliOptions o;
    auto usage = [&](const QString& why) {
        Print(stderr, QStringLiteral("amplior-cli: %1\n\n").arg(why) + parser.helpText());
        exitNow = 2;
        return o;
    };
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        exitNow = 0;
        return o;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("amplior-cli %1\n").arg(AMPLIOR_VERSION));
        exitNow = 0;
        return o;
    }

    o.code = parser.value(process);
    if (!Catalogue::IsKnownCode(o.code))
        return usage(QStringLiteral("unknown process code \"%1\"").arg(o.code));
    o.overrides.cpu = parser.isSet(cpu);
    o.quiet = parser.isSet(quiet);
    o.keepColourProfile = !parser.isSet(noProfile);
    o.keepMetadata = !parser.isSet(noMetadata);
    o.keepTransparency = !parser.isSet(noAlpha);
    if (parser.isSet(gpu) && !(o.overrides.device = PositiveInt(parser.value(gpu), 0, AmpliorKeys::GPUID.maxValue)))
        return usage(QStringLiteral("--gpu needs a device number"));
    if (parser.isSet(suffix)) {
        o.output.suffix = parser.value(suffix);
        if (const CStatus valid = OutputNaming::CheckSuffix(o.output.suffix); !valid)
            return usage(QStringLiteral("--suffix: ") + QString::fromStdString(valid.message()));
    }
    if (parser.isSet(folder)) {
        const QFileInfo dir(parser.value(folder));
        if (!dir.isDir())
            return usage(QStringLiteral("--folder: \"%1\" is not a folder").arg(parser.value(folder)));
        o.output.saveToFolder = 1;
        o.output.folder = QDir::toNativeSeparators(dir.absoluteFilePath());
    }
    if (parser.isSet(format)) {
        const QString f = parser.value(format).toLower();
        if (f != u"jpg" && f != u"jpeg" && f != u"png")
            return usage(QStringLiteral("--format is jpg or png"));
        o.output.format = f == u"png" ? 1 : 0;
    }
    auto number = [&](const QCommandLineOption& opt, const CIntSetting& key, std::optional<int>& into) {
        if (!parser.isSet(opt))
            return true;
        into = PositiveInt(parser.value(opt), key.minValue, key.maxValue);
        return into.has_value();
    };
    if (!number(largest, AmpliorKeys::LargestSize, o.overrides.largestSize))
        return usage(QStringLiteral("--largest needs a number from %1 to %2")
                         .arg(AmpliorKeys::LargestSize.minValue)
                         .arg(AmpliorKeys::LargestSize.maxValue));
    if (!number(largestSim, AmpliorKeys::LargestSizeSim, o.overrides.largestSizeSim))
        return usage(QStringLiteral("--largest-sim needs a number from %1 to %2")
                         .arg(AmpliorKeys::LargestSizeSim.minValue)
                         .arg(AmpliorKeys::LargestSizeSim.maxValue));
    if (!number(iterations, AmpliorKeys::Iterations, o.overrides.iterations))
        return usage(QStringLiteral("--iterations needs a number from %1 to %2")
                         .arg(AmpliorKeys::Iterations.minValue)
                         .arg(AmpliorKeys::Iterations.maxValue));
    if (parser.isSet(reframe) && !(o.reframe = ParseReframe(parser.value(reframe))))
        return usage(QStringLiteral("--reframe is x1,x2,y1,y2,s,WIDTHxHEIGHT with fractions from 0 to 1"));
    if (o.code == Catalogue::kReframeCode && !o.reframe)
        return usage(QStringLiteral("-p CFM needs --reframe"));
    o.inputs = parser.positionalArguments();
    if (o.inputs.isEmpty())
        return usage(QStringLiteral("no picture given"));
    return o;
}
