#pragma once
// The histogram window of the right panel: smooths the three count tables it is given (in place),
// scales the bars to the tallest and tints a checkerboard per pixel: red, green and blue bars for the
// first, second and third table. The tables stay owned by the caller (256 counters each).
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>

class CLUTfunc;

class CHistoWnd2 : public QWidget {
    Q_OBJECT
public:
    enum : int { kControlId = 123456 };
    explicit CHistoWnd2(QWidget* parent = nullptr);
    // Creates the window visible over a rectangle of the parent's client area.
    static CHistoWnd2* CreateOver(const QRect& rect, QWidget* parent);

    // Takes the four tables (t4 is not drawn) and n bins, smooths, measures and renders.
    void SetTables(uint32_t* t1, uint32_t* t2, uint32_t* t3, uint32_t* t4, int n);
    // The same for the counts of a picture: the window smooths its own copy of the four tables
    // (CLUTfunc hands them out read-only).
    void SetCounts(const CLUTfunc& counts, int n = 255);
    std::array<uint32_t, 3> maxima() const { return m_maxima; }
    const QImage& shownImage() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Render();
    std::array<uint32_t*, 4> m_tables{};
    std::array<std::array<uint32_t, 256>, 4> m_copies{};
    int m_bins = 0;
    std::array<uint32_t, 3> m_maxima{1, 1, 1};
    QImage m_working;
    QImage m_shown;
};
