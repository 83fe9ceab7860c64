#pragma once
// The splash picture as the window shows it (QImage::Format_RGB32), in runs
// of one colour, row after row. The build makes it from the picture in the
// resources, so that the start decodes none.
namespace vx {

struct SplashRun {
    unsigned int length;
    unsigned int pixel;
};

extern const int SplashPixelsWidth;
extern const int SplashPixelsHeight;
extern const int SplashRunCount;
extern const SplashRun SplashRuns[];

} // namespace vx
