/*
 * Tests program selection: program numbers and names, a single program loaded into the playing
 * pattern, programs that fill every pattern, and restoring paint patterns. Shape copies a point's
 * position, tension and type but not its id, so loaded points compare equal to a fresh parse of
 * the preset text. scribble first gives each pattern an extra point and an undo step, so a test
 * can see which patterns a load replaced and which histories it cleared.
 */
#include <gtest/gtest.h>

#include "PatternEditing.h"
#include "UiTestSupport.h"
#include "model/Presets.h"

namespace
{
struct Shape
{
    double x, y, tension;
    int type;
};

std::vector<Shape> shapeOf (const std::vector<PPoint>& points)
{
    std::vector<Shape> shape;
    for (const auto& p : points)
        shape.push_back ({ p.x, p.y, p.tension, p.type });
    return shape;
}

bool operator== (const Shape& a, const Shape& b)
{
    // Exact comparison: values parsed from the same text give identical doubles.
    return a.x == b.x && a.y == b.y && a.tension == b.tension && a.type == b.type;
}

std::vector<Shape> programShape (int program)
{
    // Program n maps to preset entry n - 1, so program 0 (Init) has no entry and program 67 reads
    // entry 66.
    return shapeOf (Presets::parsePreset (Presets::getPresets()[(size_t) program - 1]));
}

// The shape Init and the Empty program leave: Hold points at x 0 and 1, both at y 0.
const std::vector<Shape> flat { { 0, 0, 0, Hold }, { 1, 0, 0, Hold } };

// Gives every pattern one odd point and an undo step, so loads show what they replace.
void scribble (KOLVEXAudioProcessor& processor)
{
    for (auto& p : processor.patterns)
    {
        PatternEditing::editWithUndo (*p,
                                      [] (std::vector<PPoint>& points) {
                                          // The point takes a fresh id from the shared counter;
                                          // Shape ignores that id.
                                          points.push_back ({ Pattern::pointsIDCounter++, 0.5, 0.9, 0.1, Curve });
                                      });
    }
}

struct ProgramsTest : testing::Test
{
    KOLVEXAudioProcessor processor;
};
} // namespace

TEST_F (ProgramsTest, NumbersAndNames)
{
    EXPECT_EQ (processor.getNumPrograms(), 79);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (8), "Stutter 6");
    EXPECT_EQ (processor.getProgramName (78), "Chaos 12");
    EXPECT_EQ (processor.getCurrentProgram(), 0); // none loaded yet
    // The option stays -1 until a program loads, while getCurrentProgram reports 0.
    EXPECT_EQ (processor.options.currentProgram, -1);
}

TEST_F (ProgramsTest, InitFlattensEveryPatternAndDropsHistory)
{
    scribble (processor);
    processor.setCurrentProgram (0); // -1 before, so the first 0 does load

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (auto& p : processor.patterns)
    {
        EXPECT_EQ (shapeOf (p->getPoints()), flat);
        EXPECT_FALSE (p->history().canUndo());
        EXPECT_EQ (p->get_y_at (0.5), 0.0);
    }
}

TEST_F (ProgramsTest, LoadAllFillsThePatternsInOrder)
{
    scribble (processor);
    // Program 1 fills every pattern: pattern j gets program 2 + j, so pattern 0 gets program 2 and
    // pattern 11 gets program 13.
    processor.loadProgram (1);

    EXPECT_EQ (shapeOf (processor.patterns[0]->getPoints()), flat); // program 2, "Empty"
    for (int j = 1; j < 12; ++j)
        EXPECT_EQ (shapeOf (processor.patterns[(size_t) j]->getPoints()), programShape (2 + j)) << j;

    // Program 66 does the same starting from 67: pattern j gets 67 + j, up to 78.
    processor.loadProgram (66);
    for (int j = 0; j < 12; ++j)
    {
        EXPECT_EQ (shapeOf (processor.patterns[(size_t) j]->getPoints()), programShape (67 + j)) << j;
        EXPECT_FALSE (processor.patterns[(size_t) j]->history().canUndo());
    }
}

TEST_F (ProgramsTest, SingleProgramGoesToThePlayingPatternOnly)
{
    scribble (processor);
    const auto before = shapeOf (processor.patterns[0]->getPoints());
    // Makes pattern 3 the playing one; a single program must land only there.
    processor.patterns.pattern = processor.patterns[3];
    processor.patterns[3]->tension = 0.4; // a tension copy, which loading leaves alone

    processor.loadProgram (67);

    EXPECT_EQ (shapeOf (processor.patterns[3]->getPoints()), programShape (67));
    EXPECT_FALSE (processor.patterns[3]->history().canUndo());
    EXPECT_EQ (processor.patterns[3]->tension.load(), 0.4);
    // Pattern 0 keeps its scribble and its one undo step.
    EXPECT_EQ (shapeOf (processor.patterns[0]->getPoints()), before);
    EXPECT_EQ (processor.patterns[0]->history().undoSteps(), 1u);
    EXPECT_EQ (processor.getParam (ParamId::pattern), 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 67);

    // the loaded curve plays: Chaos 1 climbs in stairs from 0 at 0.141053
    EXPECT_EQ (processor.patterns[3]->get_y_at (0.1), 0.0);
    EXPECT_GT (processor.patterns[3]->get_y_at (0.18), 0.0);
}

TEST_F (ProgramsTest, QuirkyTextsLoadAsRead)
{
    processor.loadProgram (50); // "Basic 10": the last group lacks its type
    EXPECT_EQ (
        shapeOf (processor.patterns.pattern->getPoints()),
        (std::vector<Shape> { { 0, 0, 0, Hold }, { 0.5, 0.25, 0, Hold }, { 0.75, 0.375, 0, Hold }, { 0.875, 0.125, 0, Hold } }));

    processor.loadProgram (8); // "Stutter 6": equal x in the order of the text
    const auto& points = processor.patterns.pattern->getPoints();
    // Eleven points, with the two at x 0.25 in text order: the Hold at y 0.25 comes before the
    // Stairs at y 0.
    ASSERT_EQ (points.size(), 11u);
    EXPECT_TRUE ((Shape { points[2].x, points[2].y, points[2].tension, points[2].type } == Shape { 0.25, 0.25, 0, Hold }));
    EXPECT_TRUE ((Shape { points[3].x, points[3].y, points[3].tension, points[3].type } == Shape { 0.25, 0, -0.238, Stairs }));

    // Each of these four programs loads as a single Hold point at x 0, giving y 0 everywhere.
    for (int program : { 34, 35, 39, 41 })
    {
        processor.loadProgram (program);
        EXPECT_EQ (shapeOf (processor.patterns.pattern->getPoints()), (std::vector<Shape> { { 0, 0, 0, Hold } })) << program;
        EXPECT_EQ (processor.patterns.pattern->get_y_at (0.7), 0.0);
    }
}

TEST_F (ProgramsTest, SameProgramAgainChangesNothing)
{
    // Loads program 20 and then edits it, leaving one undo step.
    processor.setCurrentProgram (20);
    PatternEditing::addPointWithUndo (*processor.patterns.pattern, 0.3, 0.3);
    const auto edited = shapeOf (processor.patterns.pattern->getPoints());

    // Selecting the current program again must keep the edit and its history; only a different
    // number reloads.
    processor.setCurrentProgram (processor.getCurrentProgram());

    EXPECT_EQ (shapeOf (processor.patterns.pattern->getPoints()), edited);
    EXPECT_EQ (processor.patterns.pattern->history().undoSteps(), 1u);

    processor.setCurrentProgram (21);
    EXPECT_EQ (shapeOf (processor.patterns.pattern->getPoints()), programShape (21));
}

TEST_F (ProgramsTest, LoadingSendsAChangeMessageAndEndsInNormalMode)
{
    ChangeCounter counter (processor);
    // Entering Paint mode first shows that loading returns the window to Normal.
    processor.windowState.enter (UIMode::Paint, false);
    processor.loadProgram (3);
    // Change messages arrive asynchronously, so the queue is pumped before counting.
    pumpMessages();
    EXPECT_GE (counter.count, 1);
    EXPECT_EQ (processor.windowState.mode(), UIMode::Normal);

    counter.count = 0;
    processor.restorePaintPatterns();
    pumpMessages();
    EXPECT_GE (counter.count, 1);
}

TEST_F (ProgramsTest, SingleProgramClosesAnOpenSequencerFirst)
{
    auto& playing = *processor.patterns[0];
    PatternEditing::addPointWithUndo (playing);
    processor.sequencer->open();
    ASSERT_TRUE (processor.sequencer->isOpen);

    processor.loadProgram (19);

    EXPECT_FALSE (processor.sequencer->isOpen);
    EXPECT_EQ (shapeOf (playing.getPoints()), programShape (19));
    EXPECT_FALSE (playing.history().canUndo());
    EXPECT_FALSE (playing.history().canRedo());
}

TEST_F (ProgramsTest, RestorePaintPatternsResetsTheFirstEightOnly)
{
    // Edits paint patterns 0, 7 and 8, giving each one an undo step and tension 0.25.
    for (size_t i : { 0u, 7u, 8u })
    {
        auto& paint = *processor.patterns.paintPatterns[i];
        PatternEditing::addPointWithUndo (paint, 0.5, 0.1);
        paint.tension = 0.25;
    }
    const auto edited8 = shapeOf (processor.patterns.paintPatterns[8]->getPoints());

    processor.restorePaintPatterns();

    // Pattern 0 returns to a Curve ramp from 0 to 1 with no history, but keeps its edited tension.
    EXPECT_EQ (shapeOf (processor.patterns.paintPatterns[0]->getPoints()),
               (std::vector<Shape> { { 0, 0, 0, Curve }, { 1, 1, 0, Curve } }));
    EXPECT_FALSE (processor.patterns.paintPatterns[0]->history().canUndo());
    EXPECT_EQ (processor.patterns.paintPatterns[0]->tension.load(), 0.25);
    EXPECT_EQ (shapeOf (processor.patterns.paintPatterns[7]->getPoints()),
               shapeOf (Presets::parsePreset (Presets::getPaintPresets()[7])));
    // Index 8 lies past the first eight, so its edit and undo step stay.
    EXPECT_EQ (shapeOf (processor.patterns.paintPatterns[8]->getPoints()), edited8);
    EXPECT_EQ (processor.patterns.paintPatterns[8]->history().undoSteps(), 1u);
}
