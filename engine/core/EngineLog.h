#pragma once
// The engine's log through Qt's logging categories: "amplior.engine" names the neural runs (program,
// arguments, working folder, exit status) and each picture of a list. Its debug messages are off unless
// turned on: amplior-cli --verbose, or QT_LOGGING_RULES="amplior.*.debug=true" for any program.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)
