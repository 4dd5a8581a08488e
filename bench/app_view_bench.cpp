// The main view's preview latency: from the mouse button's release after a 10-pixel drag in the lower
// half to the end of the paint that shows the new after picture, less the neural process's whole life
// (asked to start until reaped). What is left is what the program adds around the network: the region's
// before picture, preparation, the raw files, reading and finishing the result, the paints.
//
//   app_view_bench [runs] [picture] [code]     (defaults: 5 runs, a generated 1600 x 1200 picture, 01DFC)
//   app_view_bench --screens DIR [picture]     saves what the view draws: empty.png, cpu.png (the CPU-only
//                                              banner), picture.png (after a real preview) and
//                                              processing.png (a full run past 30 %)
//
// Runs the real neural process beside the program on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise. Prints every run and the medians with the machine's load average.
#include "app/view/AmpliorView.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/runner/BridgeRunner.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class CTimedView : public CAmpliorView {
public:
    using CAmpliorView::CAmpliorView;
    int MessageBox(const QString& text, CMessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
        return kIdOk;
    }
    void Repaint(bool immediate) override
    {
        CAmpliorView::Repaint(immediate);
        if (!processingShot.isEmpty() && JobState().fullRunBusy && JobState().progress > 30) {
            Render().save(processingShot);
            processingShot.clear();
        }
    }
    bool waiting = false;
    Clock::time_point painted;
    QString processingShot;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CAmpliorView::paintEvent(event);
        if (waiting && Preview().Ready()) {
            painted = Clock::now();
            waiting = false;
        }
    }
};

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A photo-like test picture: smooth gradients with fine noise.
QString MakePicture(const QString& folder)
{
    CISImageEx picture;
    picture.Create(1600, 1200, 24);
    std::mt19937 random(7);
    for (unsigned y = 0; y < picture.Height; ++y)
        for (unsigned x = 0; x < picture.Width; ++x) {
            uint8_t* p = picture.Row(y) + x * 3;
            const int n = int(random() % 24);
            p[0] = uint8_t(std::min(255u, x * 200 / picture.Width + n));
            p[1] = uint8_t(std::min(255u, y * 200 / picture.Height + n));
            p[2] = uint8_t(std::min(255, 90 + int((x ^ y) & 31) + n));
        }
    const QString path = folder + "/bench.png";
    picture.Save(path.toStdString());
    return path;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString LoadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

int Screens(const QString& folder, const QString& picture)
{
    CAmpliorDoc doc;
    CTimedView view(doc, nullptr);
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    view.Render().save(folder + "/empty.png");
    view.JobState().settings.cpuOnly = 1;
    view.Render().save(folder + "/cpu.png");
    view.JobState().settings.cpuOnly = 0;
    doc.LoadPicture(picture);
    view.Render().save(folder + "/picture.png");
    view.processingShot = folder + "/processing.png";
    view.OnProcessImage();
    view.Render().save(folder + "/finished.png");
    std::printf("%s\n", view.JobState().resultLine.toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    if (argc > 2 && QByteArray(argv[1]) == "--screens")
        return Screens(QString::fromLocal8Bit(argv[2]),
                       argc > 3 ? QString::fromLocal8Bit(argv[3]) : MakePicture(temp.path()));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString picture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : MakePicture(temp.path());
    const QString code = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("01DFC");

    CAmpliorDoc doc;
    CTimedView view(doc, nullptr);
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    view.JobState().processCode = code;
    if (!doc.LoadPicture(picture) || !view.Preview().Ready()) { // the first preview warms the caches
        std::fprintf(stderr, "the first preview of %s did not finish\n", picture.toLocal8Bit().constData());
        return 1;
    }
    std::printf("picture %s (%u x %u), code %s, region %d x %d, load average before: %s\n",
                picture.toLocal8Bit().constData(), doc.picture.Width, doc.picture.Height, code.toLocal8Bit().constData(),
                view.Preview().RegionRect().right - view.Preview().RegionRect().left,
                view.Preview().RegionRect().bottom - view.Preview().RegionRect().top, LoadAverage().toLatin1().constData());

    std::vector<double> totals, neurals, overheads;
    for (int i = 0; i < runs; ++i) {
        const int dx = i % 2 ? 10 : -10;
        Send(&view, QEvent::MouseButtonPress, QPoint(700, 450), Qt::LeftButton);
        Send(&view, QEvent::MouseMove, QPoint(700 + dx, 450), Qt::LeftButton);
        QApplication::processEvents();
        view.waiting = true;
        const Clock::time_point released = Clock::now();
        Send(&view, QEvent::MouseButtonRelease, QPoint(700 + dx, 450), Qt::NoButton);
        while (view.waiting)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const CBridgeRunner::CRunTimes neural = CBridgeRunner::LastRunTimes();
        const double total = Ms(view.painted - released);
        const double life = Ms(neural.reaped - neural.started);
        totals.push_back(total);
        neurals.push_back(life);
        overheads.push_back(total - life);
        std::printf("run %d: release to painted %.1f ms, neural process %.1f ms, overhead %.1f ms\n", i + 1, total,
                    life, total - life);
    }
    std::printf("median of %d: release to painted %.1f ms, neural process %.1f ms, overhead %.1f ms (goal 50 ms); "
                "load average after: %s\n",
                runs, Median(totals), Median(neurals), Median(overheads), LoadAverage().toLatin1().constData());
    return 0;
}
