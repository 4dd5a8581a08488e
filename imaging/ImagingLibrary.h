#pragma once
// Start and end of the imaging library for a program: Startup once before the first picture is read,
// Shutdown once at exit, after every other user of the library has finished.
namespace ImagingLibrary {

// Prepares the codecs. The GraphicsMagick formats start on their first use, so a start-up that reads
// no such file pays nothing for them.
void Startup();
// Releases what the codecs hold (GraphicsMagick when it was started).
void Shutdown();
bool IsStarted();

}  // namespace ImagingLibrary
