#pragma once
// The per-run report: one JSON object a line (JSON Lines) for every input, appended to a file as soon as
// the input's outcome is known, so a report of a run that was killed holds every input finished before.
// Fields: "input", "output" (empty unless saved), "code" ("saved", "skipped", "failed", "interrupted"),
// "sentence" (what happened, in words), "seconds", "device" (the device line of the neural process; empty
// when none ran), "process" (the process code).
#include <QString>

struct CReportLine {
    QString input;
    QString output;
    QString code;
    QString sentence;
    double seconds = 0;
    QString device;
    QString process;
};

class CRunReport {
public:
    CRunReport() = default;
    ~CRunReport();
    CRunReport(const CRunReport&) = delete;
    CRunReport& operator=(const CRunReport&) = delete;

    // Opens `path` for appending (created with mode 0644 when missing). False with `error` when it cannot.
    bool Open(const QString& path, QString& error);
    bool IsOpen() const { return m_fd >= 0; }

    // One line, written with one call so lines of runs appending to one file never interleave.
    bool Write(const CReportLine& line);

    static QByteArray Format(const CReportLine& line);

private:
    int m_fd = -1;
};
