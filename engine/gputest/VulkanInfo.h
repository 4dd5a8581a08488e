#pragma once
// The graphics driver's information tool, run by the GPU test's "Vulkan Info" button: `vulkaninfo`
// beside the program, else on PATH, started with an argument list (no shell) that writes its summary to
// "vulkan.txt" in the working folder.
#include <QString>
#include <QStringList>

namespace VulkanInfo {

// The tool: <programFolder>/vulkaninfo (".exe" on Windows) when it is an executable file, otherwise the
// one found on PATH; empty when there is none.
QString FindTool(const QString& programFolder);
// "--summary", "-o", <report>.
QStringList Arguments(const QString& reportPath);

// Deletes an old report, runs the tool and waits up to about 2.1 s (keeping events flowing) for it to
// finish. Returns the report path when the report exists, else empty (no tool, it failed, or no report in
// time). `reportPath` empty: "vulkan.txt" in the working folder.
QString Run(const QString& programFolder, const QString& reportPath = QString());

} // namespace VulkanInfo
