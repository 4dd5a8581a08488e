#include "engine/catalogue/Catalogue.h"

#include <QDir>

namespace Catalogue {
namespace {

CCatalogueEntry E(const char* code, const char* title, const char* description, const char* thumb)
{
    return {QString::fromUtf8(code), QString::fromUtf8(title), QString::fromUtf8(description),
            QDir::toNativeSeparators(QString::fromUtf8(thumb))};
}

} // namespace

const std::vector<CCatalogueEntry>& Entries()
{
    static const std::vector<CCatalogueEntry> entries{
        E("01DFC", "Photo Sharp UHD",
          "Details and sharpness enhancing model, suitable for photos with a lot of textures. Will amplify noise.",
          "/models/module1.jpg"),
        E("05DUS", "Photo LN + Text",
          "Detail enhancing model, suitable for digital photos, screenshots and text. It prevents oversharpening "
          "noise.",
          "/models/module1b.jpg"),
        E("01DFCplus", "Diffusion Razor",
          "Ultra sharp edges. Model suitable for Ai text-to-image (Midjourney, Stable Diffusion, Dall-E) "
          "enlargement.",
          "/models/module1c.jpg"),
        E("05DARTRE", "Digital Art Supreme",
          "High Quality model for Digital Art and Ai generated images. Enhances textures and produces crisp look.",
          "/models/moduleA5.jpg"),
        E("02DFSM", "Photo, 3D Graphics + NR",
          "Noise reducing and edge sharpening model for images with gradients, portraits and 3D Graphics.",
          "/models/module2.jpg"),
        E("03DFNET", "Photo, 3D Graphics, Soft",
          "Noise reducing model for images with gradients and 3D Graphics. Produces softer natural edges.",
          "/models/module3.jpg"),
        E("04DFV", "Art && Vector Graphics",
          "Model for enlarging drawings, manga and vector art.\r\nNot for photography.", "/models/module4.jpg"),
        E("PIX", "Pixel && Line Art",
          "Model for enlarging small pixel and line art into much larger size\r\nNot for photography.",
          "/models/module4b.jpg"),
        E("TXT", "Text", "Model for enlarging text while keeping small letters crisp, clean, and readable.",
          "/models/module_txt.jpg"),
        E("BRU1", "BRU Painting",
          "Model for Brushmill paintings to increase brush-stroke details and intensify texture.",
          "/models/module5.jpg"),
        E("BRU2", "BRU Color && Texture",
          "Color and texture enhancing model for BRU paintings. It lifts muddy colors.", "/models/module6.jpg"),
        E("BRU3", "3D HDR Art",
          "Experimantal process to enhance 3D rendered images, giving them bolder colors separation.",
          "/models/module7.jpg"),
        E("BRU4", "3D Art Simplify",
          "Experimantal process to simplify 3D rendered images, giving them vector-like simplified look.",
          "/models/module8.jpg"),
        E("NR1", "AI Noise Reduction",
          "Model to reduce high ISO noise using artificial intelligence. Suitable for heavy noise.",
          "/models/module9.jpg"),
        E("CFM", "Content Reframe", "Reframe separate subject and/or change image aspect ratio.",
          "/models/moduleRF.jpg"),
    };
    return entries;
}

const CCatalogueEntry* Find(const QString& code)
{
    for (const CCatalogueEntry& e : Entries())
        if (e.code == code) // QString equality: whole text, case-sensitive
            return &e;
    return nullptr;
}

bool IsKnownCode(const QString& code)
{
    return Find(code) != nullptr;
}

QString ModelForCode(const QString& code)
{
    if (code == u"BRU1" || code == u"BRU2")
        return QStringLiteral("01DFC");
    if (code == u"BRU3")
        return QStringLiteral("02DFSM");
    if (code == u"BRU4" || code == u"PIX")
        return QStringLiteral("04DFV");
    if (code == u"NR1")
        return QStringLiteral("03DFNET");
    if (code == u"TXT")
        return QStringLiteral("09VSTXT");
    return code;
}

CProcessProfile Profile(const QString& code)
{
    CProcessProfile p;
    p.model = ModelForCode(code);
    if (code == u"PIX") {
        p.preScale = CPreScale::Double;
    } else if (code == u"TXT") {
        p.finish = CFinish::DetailBoost;
    } else if (code == u"BRU1") {
        p.preScale = CPreScale::PaintingReduction;
        p.paintingBase = 1200;
    } else if (code == u"BRU2") {
        p.preScale = CPreScale::PaintingReduction;
        p.paintingBase = 1500;
    } else if (code == u"BRU3") {
        p.finish = CFinish::ColourAndContrast;
    } else if (code == u"BRU4") {
        p.preScale = CPreScale::SimplifyLimit;
        p.simplifyLimit = true;
    } else if (code == u"NR1") {
        p.preScale = CPreScale::Halve;
        p.finish = CFinish::DetailBoostBackToSource;
    } else if (code == kReframeCode) {
        p.model.clear();
        p.preScale = CPreScale::NoNeuralRun;
    }
    return p;
}

bool IsLargeSource(int width, int height)
{
    return width >= 1800 || height >= 1800;
}

std::optional<CSharpen> PrepareSharpen(const QString& code, int sourceWidth, int sourceHeight)
{
    const bool large = IsLargeSource(sourceWidth, sourceHeight);
    if (code == u"04DFV")
        return CSharpen{1.5, 1.0};
    if (code == u"05DARTRE")
        return CSharpen{1.5, 0.5};
    if (code == u"BRU1") // the amount is the single-precision 1.4 widened to double
        return large ? CSharpen{1.5, double(1.4f)} : CSharpen{3.5, 0.5};
    if (code == u"BRU2" && large)
        return CSharpen{1.5, 0.5};
    return std::nullopt;
}

CDescription FullRunDescription(const QString& code, int sourceWidth, int sourceHeight)
{
    const bool large = IsLargeSource(sourceWidth, sourceHeight);
    struct Text { const char* code; const char* text; };
    static const Text texts[] = {
        {"01DFC", "Resolution enhancer for sharp details and busy textures. May add noise to smooth or flat "
                  "surfaces."},
        {"05DUS", "Smoother resolution enhancer for sharp details, including small text. It will mostly keep "
                  "noise intact."},
        {"01DFCplus", "Razor edge enhancing model for Ai generated images."},
        {"05DARTRE", "New model for Digital Art and Ai generated images. (It will enhance noise in photos!)"},
        {"02DFSM", "Strong Noise Reducing enhancer for Photos and 3D Images."},
        {"03DFNET", "Balanced Noise Reducing enhancer for Photos and 3D Images. Produces softer edges."},
        {"NR1", "Noise reduction for high ISO noise in photos. It takes some time for large images."},
        {"04DFV", "Upscaler for line art, vector graphics and illustrations (Vector-style digital images)"},
        {"PIX", "8x Upscaler for line and pixel art"},
        {"TXT", "Model for enlarging text while keeping small letters crisp, clean, and readable."},
        {"BRU3", "(Experimental). Improves colors/contrast/resolution for 3D rendered images."},
        {"BRU4", "Experimantal - Simplify 3D images"},
    };
    for (const Text& t : texts)
        if (code == QLatin1String(t.code))
            return {QString::fromUtf8(t.text), false};
    if (code == u"BRU1") {
        if (large)
            return {QStringLiteral("Brush stroke enhancing process for various types of paintings made by "
                                   "Brushmill. (Use medium BRU Canvas Output Size: Web, Social Media)"),
                    false};
        return {QStringLiteral("Source is too small: For best result it is recomended to use painting with the "
                               "side about 2400 px. (BRU Canvas Output Size: Web, Social Media)"),
                true};
    }
    if (code == u"BRU2") {
        if (large)
            return {QStringLiteral("Color and texture enhancing process, best suited for paintings made with "
                                   "Brushmill."),
                    false};
        return {QStringLiteral("Source is not ideal, for best results use images larger than 1800 pixels."), true};
    }
    return {};
}

std::optional<QString> PreviewDescription(const QString& code)
{
    if (code == u"04DFV")
        return QStringLiteral("Upscaler for line art, vector graphics and illustrations (Best for Illustrator "
                              "made digital images)");
    if (code == u"PIX")
        return QStringLiteral("Upscaler for pixel art");
    if (code == u"TXT")
        return QStringLiteral("Model for enlarging text while keeping small letters crisp, clean, and readable.");
    return std::nullopt;
}

QString ResultCaption(const QString& code)
{
    if (code == u"NR1")
        return QStringLiteral("Ai Noise Reduction ");
    if (code == u"BRU4")
        return QStringLiteral("Ai Simplify ");
    if (code == u"BRU1" || code == u"BRU2" || code == u"BRU3")
        return QStringLiteral("Clarivo ");
    return QStringLiteral("Grandiva ");
}

} // namespace Catalogue
