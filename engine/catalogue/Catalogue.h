#pragma once
// The process catalogue: the fifteen processes the user can choose from, in list order, and per code
// everything the pipelines look up: the network passed to the neural process, the preparation, the size
// limit, the finishing and the texts. Codes are compared exactly, case included, over their whole length.
#include <QString>

#include <optional>
#include <vector>

struct CCatalogueEntry {
    QString code;
    QString title;       // as stored: "&&" is the list control's escape for one "&"
    QString description; // the longer explanation under the title
    QString thumbnail;   // path below the program's folder, with the native separator ("/models/module1.jpg")
};

// How the picture is prepared before the neural run.
enum class CPreScale {
    None,
    Double,            // PIX: 2x enlargement with Resize mode 17
    PaintingReduction, // BRU1 (base 1200), BRU2 (base 1500, then the local-contrast pass)
    SimplifyLimit,     // BRU4: reduced so that 4x its longer side fits LargestSizeSim
    Halve,             // NR1: capped at half of 4x the source
    NoNeuralRun,       // CFM: the content reframe tool instead
};

// The step after the neural run.
enum class CFinish { None, DetailBoost, DetailBoostBackToSource, ColourAndContrast };

// The unsharp mask applied while preparing (radius, amount).
struct CSharpen {
    double radius = 0;
    double amount = 0;
};

struct CProcessProfile {
    QString model;   // -m value; empty for CFM
    CPreScale preScale = CPreScale::None;
    int paintingBase = 0; // base of the painting reduction (BRU1 1200, BRU2 1500)
    CFinish finish = CFinish::None;
    bool simplifyLimit = false; // the limit is LargestSizeSim instead of LargestSize
};

namespace Catalogue {

// The first code the view starts with.
inline const QString kDefaultCode = QStringLiteral("01DFC");
inline const QString kReframeCode = QStringLiteral("CFM");

const std::vector<CCatalogueEntry>& Entries();
// The entry with exactly this code, or nullptr.
const CCatalogueEntry* Find(const QString& code);
bool IsKnownCode(const QString& code);

// The -m value for a code: BRU1/BRU2 "01DFC", BRU3 "02DFSM", BRU4/PIX "04DFV", NR1 "03DFNET",
// TXT "09VSTXT", every other code itself.
QString ModelForCode(const QString& code);

CProcessProfile Profile(const QString& code);

// A source of 1800 pixels or more on a side (width >= 1800 or height >= 1800 of the loaded picture).
bool IsLargeSource(int width, int height);

// The sharpening of the preparation for a code and source size (full run and preview alike); empty when
// the code has none.
std::optional<CSharpen> PrepareSharpen(const QString& code, int sourceWidth, int sourceHeight);

// The description a full run sets, with its warning flag. Empty text for codes without one.
struct CDescription {
    QString text;
    bool warning = false;
};
CDescription FullRunDescription(const QString& code, int sourceWidth, int sourceHeight);
// The description a preview sets; empty optional when the preview leaves it alone.
std::optional<QString> PreviewDescription(const QString& code);

// Caption of the result half of the preview, before the zoom label.
QString ResultCaption(const QString& code);

} // namespace Catalogue
