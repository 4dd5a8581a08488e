// The catcher is header-only; this file gives its meta-object a home in the test program.
#include "tests/app/support/UrlCatcher.h"
