#pragma once
// The command line of amplior-cli, parsed with QCommandLineParser into the job state's settings, the
// output settings and the list of pictures.
#include "engine/core/EngineHost.h"
#include "engine/core/JobState.h"
#include "engine/reframe/ReframeImage.h"
#include "engine/settings/JobSettings.h"

#include <QStringList>

#include <optional>

class QCoreApplication;

struct CCliOptions {
    QString code = QStringLiteral("01DFC");
    COutputSettings output;          // "_ups", beside the input, JPEG unless options say otherwise
    CRunOverrides overrides;         // size limits, passes and device given on the command line
    bool quiet = false;
    // What a result keeps of its source; each on unless turned off on the command line.
    bool keepColourProfile = true;
    bool keepMetadata = true;
    bool keepTransparency = true;
    std::optional<CReframeRequest> reframe;
    QStringList inputs;              // files and folders as given
};

// Parses the arguments. On --help / --version prints and sets `exitNow` to 0; on a usage error prints
// the reason and the usage to standard error and sets `exitNow` to 2.
CCliOptions ParseCliOptions(const QCoreApplication& app, std::optional<int>& exitNow);

// "x1,x2,y1,y2,s,WIDTHxHEIGHT" -> the request; empty when malformed or out of range.
std::optional<CReframeRequest> ParseReframe(const QString& text);

// The pictures to process: files as given, folders expanded to their picture files in name order.
// Missing paths are returned as they are (they fail when loaded and are reported then).
QStringList ExpandInputs(const QStringList& inputs);
