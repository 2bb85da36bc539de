// The two shows around the main screen: the intro, whose cover builds in step with the rows
// of "intro.xm", and the end picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CResource;

constexpr int kCovers = 10;
extern const char* const kCoverNames[kCovers];
inline constexpr char kEndCoverName[] = "endcov.btm";
inline constexpr char kIntroSong[] = "intro.xm";
// The intro's timeline: cov00 centred first, then a step for each cover as the song reaches
// its row; the last cover then slides in from the right edge.
struct CoverStep {
  int row;
  int cover;  // the picture to show
  int x, y;   // where a new sprite goes; x < 0 = switch the first cover sprite's picture
};
constexpr int kCoverSteps = 9;
extern const CoverStep kTimeline[kCoverSteps];
constexpr int kSlideSteps = 14, kSlideStepPx = 2;

class CVideo;
class CMouse;
class Machine;

// Returns with the intro song stopped and every intro sprite deleted. Keys and clicks are
// not looked at. Closing the window cuts the waits short.
void RunIntro(Machine& pc, CResource& resources, CVideo& video);
// Shows "endcov.btm" until 6000 ms have passed, a key waits or the left button is newly
// pressed; then takes it off the sprite table without redrawing.
void ShowEndCover(Machine& pc, CResource& resources, CVideo& video, CMouse& mouse);

// Why an "intro.xm" of these bytes cannot bring the rows the intro waits for (so the intro
// would follow its stand-in clock), or "" when its patterns can (or it is not an XM song).
// Only the pattern lengths and the order list are looked at, not jumps inside the patterns.
std::string IntroSongProblem(const uint8_t* song, size_t size);

// Loads a picture that must hold every pixel its header claims; a shorter entry ends the
// run as a missing one does.
const unsigned char* LoadPicture(CResource& resources, const char* name);
