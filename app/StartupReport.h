#pragma once
// What the start-up benchmark reads from a running program (only when the environment variable
// AMPLIOR_REPORT_STARTUP is set): a line "first-paint" on standard output when the main window has
// painted for the first time and "cpu-ms T" with the processor time used until then, then, after two seconds of idling, "idle-rss-kb N" with the resident
// memory, and the program quits.
class QWidget;

namespace StartupReport {

bool Requested();
// Call when the main window has painted for the first time.
void FirstPaint();
// The resident set of this process in kilobytes (0 when it cannot be read).
long ResidentKb();
// Processor time this process has used so far (all threads), in milliseconds.
double CpuMs();

}  // namespace StartupReport
