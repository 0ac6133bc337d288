#pragma once

#include <array>

// The plug-in's parameters by id, in host order, the choices of those that
// choose, and the point types by name: the parameter layout, the value texts,
// the state, the window and the tests all name them from here.
namespace ParamId
{
inline constexpr const char* pattern = "pattern";
inline constexpr const char* mix = "mix";
inline constexpr const char* patsync = "patsync";
inline constexpr const char* trigger = "trigger";
inline constexpr const char* sync = "sync";
inline constexpr const char* rate = "rate";
inline constexpr const char* phase = "phase";
inline constexpr const char* min = "min";
inline constexpr const char* max = "max";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* tension = "tension";
inline constexpr const char* tensionatk = "tensionatk";
inline constexpr const char* tensionrel = "tensionrel";
inline constexpr const char* snap = "snap";
inline constexpr const char* grid = "grid";
inline constexpr const char* anoise = "anoise";
inline constexpr const char* seqstep = "seqstep";
inline constexpr const char* algo = "algo";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* sense = "sense";
inline constexpr const char* lowcut = "lowcut";
inline constexpr const char* highcut = "highcut";
inline constexpr const char* offset = "offset";
} // namespace ParamId

// The choices, each the index of its text; the parameters hold them as values.
namespace Choice
{
// "trigger": where in the cycle the effect is
enum Trigger : int
{
    triggerSync = 0, // the host's song position
    triggerMidi,     // a run from each MIDI note
    triggerAudio     // a run from each audio hit
};
inline constexpr std::array<const char*, 3> triggerNames { "Sync", "MIDI", "Audio" };

// "sync": the cycle length; "Rate Hz" takes it from "rate". t: triplet, d: dotted.
enum Sync : int
{
    syncRateHz = 0,
    sync1_16,
    sync1_8,
    sync1_4,
    sync1_2,
    sync1_1,
    sync2_1,
    sync4_1,
    sync1_16t,
    sync1_8t,
    sync1_4t,
    sync1_2t,
    sync1_1t,
    sync1_16d,
    sync1_8d,
    sync1_4d,
    sync1_2d,
    sync1_1d
};
inline constexpr std::array<const char*, 18> syncNames { "Rate Hz", "1/16",  "1/8",   "1/4",  "1/2",  "1/1",
                                                         "2/1",     "4/1",   "1/16t", "1/8t", "1/4t", "1/2t",
                                                         "1/1t",    "1/16.", "1/8.",  "1/4.", "1/2.", "1/1." };

// "patsync": the beat boundary a queued switch waits for while the host plays
enum PatSync : int
{
    patSyncOff = 0,
    patSyncQuarterBeat,
    patSyncHalfBeat,
    patSyncBeat,
    patSyncTwoBeats,
    patSyncFourBeats
};
inline constexpr std::array<const char*, 6> patSyncNames { "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" };

// "algo": the transient detection
enum Algo : int
{
    algoSimple = 0,
    algoDrums
};
inline constexpr std::array<const char*, 2> algoNames { "Simple", "Drums" };

// "grid" and "seqstep": an index into the grid sizes, straight first, then triplet
enum Grid : int
{
    grid4 = 0,
    grid8,
    grid16,
    grid32,
    grid64,
    grid6,
    grid12,
    grid24,
    grid48
};
inline constexpr std::array<int, 9> gridSizes { 4, 8, 16, 32, 64, 6, 12, 24, 48 };

// "anoise": shown to the host and saved, read by nothing
inline constexpr std::array<const char*, 4> antiNoiseNames { "Off", "Low", "Medium", "High" };
} // namespace Choice

// The point types by name, in PointType order: in full as the pattern view's
// point menu lists them, and shortened as the editor's narrower point-mode menu
// shows them.
struct PointTypeName
{
    const char* full;
    const char* shortened;
};

inline constexpr std::array<PointTypeName, 8> pointTypeNames { {
    { "Hold", "Hold" },
    { "Curve", "Curve" },
    { "S-Curve", "S-Curve" },
    { "Pulse", "Pulse" },
    { "Wave", "Wave" },
    { "Triangle", "Triangle" },
    { "Stairs", "Stairs" },
    { "Smooth stairs", "Smooth St" },
} };
