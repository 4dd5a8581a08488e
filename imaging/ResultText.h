#pragma once
// The one mapping from the picture container's result codes to plain sentences. Every front end shows
// these: the window's message boxes, the batch report and the command line.
#include "imaging/Status.h"

#include <string>

// The sentence of a result code ("not a picture file", "the file ends early", "format not supported"...);
// empty for IS_OK.
std::string ResultCodeText(unsigned code);

// Why reading `utf8Path` failed with `code`, as a status carrying the code. A missing file says so; a
// picture refused for its size names the size the file announces ("picture too large: 70000 × 70000").
CStatus ReadFailure(unsigned code, const std::string& utf8Path);

// The text of a picture too large to work on: "picture too large: W × H".
std::string TooLargeText(unsigned width, unsigned height);
