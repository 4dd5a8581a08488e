// The full-image pipeline of "01DFC" on a 3000 x 2000 photo, with the neural process replaced by the
// scripted stand-in (a plain 4x enlargement written in the raw format), step by step, against decoding
// and encoding the same files with the codecs alone; and the peak memory of the program during the run
// (12000 x 8000 result) against three copies of the result picture.
//   build-x/bin/engine_pipeline_bench [runs]        (needs build-x/bin/fake_neural_process)
#include "bench/engine_stand_in.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/pipeline/FullPipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    const CStandInHome root("enlarge;send:END;exit:0");

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    if (!CStandInHome::UseStandIn())
        return 1;

    const QString pics = root.FilePath("pics");
    QDir().mkpath(pics);
    const QString source = pics + "/photo.jpg";
    {
        CISImageEx photo;
        MakePhoto(photo, 3000, 2000);
        photo.Save(source.toStdU16String());
    }

    std::printf("engine_pipeline_bench: 01DFC, 3000 x 2000 JPEG -> 12000 x 8000 JPEG, best of %d runs (s)\n", runs);
    double best[8];
    std::fill(std::begin(best), std::end(best), 1e9);
    double peak = 0, resultMiB = 0, firstOwn = 0;
    // One document for all runs, as in the program: from the second run on, the result buffer of the
    // same size is reused. The first run shows the cost of a fresh result buffer.
    CSilentHost host;
    CAmpliorDoc doc(&host);
    for (int r = 0; r < runs; ++r) {
        CJobState state;
        ResetPeak();
        QElapsedTimer t;
        t.start();
        if (!doc.LoadPicture(source)) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(source));
            return 1;
        }
        const double decode = Seconds(t);
        FullPipeline::CStepTimes steps;
        if (FullPipeline::Run(state, host, doc, &steps) != FullPipeline::COutcome::Saved) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(state.resultLine));
            return 1;
        }
        peak = std::max(peak, MemoryMiB("VmHWM:"));
        resultMiB = double(doc.result.BufferBytes()) / (1024.0 * 1024.0);
        const double v[8] = {decode, steps.prepare, steps.writeRaw, steps.readResult, steps.finish, steps.encode,
                             steps.neural, 0};
        for (int i = 0; i < 7; ++i)
            best[i] = std::min(best[i], v[i]);
        if (r == 0)
            firstOwn = v[0] + v[1] + v[2] + v[3] + v[4] + v[5];

        // The codecs alone on the same files: decode the source, encode the same result.
        QElapsedTimer c;
        c.start();
        {
            CISImageEx again;
            again.Load(source.toStdU16String());
        }
        const double refDecode = Seconds(c);
        c.restart();
        doc.result.Save((pics + "/reference.jpg").toStdU16String());
        const double refEncode = Seconds(c);
        best[7] = std::min(best[7], refDecode + refEncode);
        QFile::remove(pics + "/reference.jpg");
        QFile::remove(state.lastOutputPath);
    }
    const double own = best[0] + best[1] + best[2] + best[3] + best[4] + best[5];
    std::printf("  decode       %7.3f\n  prepare      %7.3f\n  write raw    %7.3f\n  read result  %7.3f\n"
                "  finish       %7.3f\n  encode       %7.3f\n  (stand-in    %7.3f, not the pipeline's work)\n",
                best[0], best[1], best[2], best[3], best[4], best[5], best[6]);
    std::printf("first run (fresh result buffer): pipeline's own work %.3f s, ratio %.2f\n", firstOwn,
                firstOwn / best[7]);
    std::printf("pipeline's own work %.3f s; codecs alone (decode + encode) %.3f s; ratio %.2f (goal < 1.5)\n", own,
                best[7], own / best[7]);
    std::printf("peak memory of the program during a run %.0f MiB; result picture %.0f MiB; ratio %.2f copies "
                "(goal < 3)\n",
                peak, resultMiB, peak / resultMiB);
    return 0;
}
