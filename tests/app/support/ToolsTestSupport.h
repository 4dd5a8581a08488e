#pragma once
// Helpers of the tool windows' tests: answering the program's message boxes while a modal box waits,
// small real pictures, and whether the real neural process and its networks are installed.
#include "controls/CBlackMessageBox.h"
#include "imaging/CISImageEx.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// While alive, every message box the program opens is recorded (header and body joined by a line feed,
// a carriage return ending the header dropped) and ended with the id `answer` gives for its text.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(std::function<int(const QString&)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<CBlackMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last.data())
                return;
            m_last = box;
            QString header = box->header();
            if (header.endsWith(u'\r'))
                header.chop(1);
            const QString text = header + "\n" + box->body();
            texts << text;
            box->done(m_answer(text));
        });
        m_timer.start(10);
    }
    QStringList texts;

private:
    std::function<int(const QString&)> m_answer;
    QTimer m_timer;
    QPointer<CBlackMessageBox> m_last;
};

// A w × h picture with a smooth pattern (networks see real structure), saved to `path`.
inline bool WritePicture(const QString& path, unsigned w, unsigned h, int seed = 0)
{
    CISImageEx pic;
    if (pic.Create(w, h, 24) != IS_OK)
        return false;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = pic.Row(y) + 3 * x;
            p[0] = uint8_t(40 + (x * 180) / w + seed);
            p[1] = uint8_t(30 + (y * 190) / h);
            p[2] = uint8_t(((x / 4 + y / 4) % 2) ? 200 : 60);
        }
    return pic.Save(path.toStdU16String()) == IS_OK;
}

// The real neural process and its networks beside the tests.
inline bool NeuralProcessInstalled()
{
    return QFile::exists(QStringLiteral(AMPLIOR_BIN_DIR "/dovazeze")) &&
           QFile::exists(QStringLiteral(AMPLIOR_BIN_DIR "/models/names.json"));
}
