#include "PaintTool.h"

#include "GridSnap.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int clickTolerance = 5;          // press-to-release pixels, per axis, that still make a click
constexpr double tensionPixels = 400.0;    // mouse pixels per unit of tension
constexpr double fineTensionFactor = 10.0; // Shift slows the tension drag by this much
const juce::Colour previewColour = juce::Colours::white.withAlpha ((juce::uint8) 0xbf);

struct Axis
{
    double start, end;
};

// One axis of the stamp rectangle: anchored at M, extending away from it by
// size (backwards when inverted), pushed in at the near edge, cut at the far
// one, and with snapping laid onto the grid from the edge given by the caller.
Axis stampAxis (double M, double size, bool inverted, double A, double S, bool snap, double N, bool isX)
{
    const double s = M - (inverted ? size : 0.0);
    double e = s + size;

    if (! inverted && s < A)
        e += A - s;

    double end = std::min (A + S, e);
    double start = std::max (A, s);

    if (inverted && e > A + S)
        start -= e - (A + S);

    start = std::min (end, start);

    if (! snap)
        return { juce::jlimit (A, A + S, start), juce::jlimit (A, A + S, end) };

    const double cell = S / N;
    const double sz = std::round ((end - start) / cell) * cell;
    // x snaps the anchor's edge; y the edge away from the mouse
    const bool fromEnd = isX ? inverted : ! inverted;
    const double a = GridSnap::snap (fromEnd ? end : start, A, cell);
    const bool startsAtA = isX ? ! inverted : inverted;
    const double newStart = juce::jlimit (A, A + S, startsAtA ? a : a - sz);
    return { newStart, juce::jlimit (A, A + S, newStart + sz) };
}
}

PaintTool::PaintTool (KOLVEXAudioProcessor& p, const ViewMapping& m)
    : stampPattern (std::make_unique<Pattern> (-1)),
      audioProcessor (p),
      mapping (m)
{
}

PaintTool::~PaintTool() = default;

Pattern& PaintTool::selectedPaintPattern() const
{
    // a restored state may hold any number
    const auto& list = audioProcessor.patterns.paintPatterns;
    return *list[(size_t) juce::jlimit (0, (int) list.size() - 1, audioProcessor.options.paintTool)];
}

bool PaintTool::isSnapping (const juce::MouseEvent& e) const
{
    return GridSnap::isSnapping (audioProcessor, e.mods);
}

juce::Rectangle<double> PaintTool::getBounds() const
{
    const double N = audioProcessor.getCurrentGrid();
    const auto& vb = mapping.bounds();
    const auto x = stampAxis (mousePos.x, stampWidth, invertX, vb.getX(), vb.getWidth(), snap, N, true);
    const auto y = stampAxis (mousePos.y, stampHeight, invertY, vb.getY(), vb.getHeight(), snap, N, false);
    return { x.start, y.start, x.end - x.start, y.end - y.start };
}

//==============================================================================
// Mouse gestures

void PaintTool::mouseMove (const juce::MouseEvent& e)
{
    // a hover means no button is held: a drag whose release did not come here (the
    // view sends a right-button release to its menu) is over
    dragging = false;
    mousePos = e.getPosition();
    snap = isSnapping (e);
}

void PaintTool::mouseDown (const juce::MouseEvent& e)
{
    e.eventComponent->setMouseCursor (juce::MouseCursor::NoCursor);
    e.source.enableUnboundedMouseMovement (true);

    mousePos = lastPos = e.getPosition();
    snap = isSnapping (e);
    downWidth = invertX ? -stampWidth : stampWidth;
    downHeight = invertY ? -stampHeight : stampHeight;

    downPattern = audioProcessor.patterns.viewPattern.load();
    downVersion = downPattern->versionID;
    downPaintPattern = &selectedPaintPattern();
    downPaintVersion = downPaintPattern->versionID;
}

void PaintTool::mouseDrag (const juce::MouseEvent& e)
{
    dragging = true;

    if (e.mods.isRightButtonDown())
        tensionDrag (e);
    else
        sizingDrag (e);
}

// Moving right or up raises every tension of the selected paint pattern.
void PaintTool::tensionDrag (const juce::MouseEvent& e)
{
    Pattern& paint = selectedPaintPattern();

    // another paint pattern chosen, or this one reloaded, since the press: the drag ends
    if (&paint != downPaintPattern || paint.versionID != downPaintVersion)
    {
        downPaintPattern = nullptr;
        return;
    }

    const double scale = tensionPixels * (e.mods.isShiftDown() ? fineTensionFactor : 1.0);
    const double delta = ((e.x - lastPos.x) + (lastPos.y - e.y)) / scale;

    paint.edit (
        [delta] (std::vector<PPoint>& points)
        {
            for (auto& p : points)
                p.tension = juce::jlimit (-1.0, 1.0, p.tension + delta);
        },
        Pattern::Order::keep);

    lastPos = e.getPosition();
}

// Sizes the stamp from the press point; past the anchor it mirrors.
void PaintTool::sizingDrag (const juce::MouseEvent& e)
{
    snap = isSnapping (e);
    const auto moved = e.position - e.mouseDownPosition;
    const int w = downWidth + juce::roundToInt (moved.x);
    const int h = downHeight + juce::roundToInt (moved.y);

    invertX = w < 0;
    invertY = h < 0;
    stampWidth = std::abs (w);
    stampHeight = std::abs (h);

    if (snap)
    {
        const auto b = getBounds();
        stampWidth = juce::roundToInt (b.getWidth());
        stampHeight = juce::roundToInt (b.getHeight());
    }
}

juce::Point<int> PaintTool::screenPositionOfPress (const juce::MouseEvent& e)
{
    // through every transform between the component and the screen, so the pointer
    // lands on the press point at any window scale
    return e.eventComponent->localPointToGlobal (e.mouseDownPosition).roundToInt();
}

void PaintTool::mouseUp (const juce::MouseEvent& e)
{
    juce::Desktop::setMousePosition (screenPositionOfPress (e));
    dragging = false;

    const auto moved = e.position - e.mouseDownPosition;
    const bool isClick =
        std::abs (juce::roundToInt (moved.x)) < clickTolerance && std::abs (juce::roundToInt (moved.y)) < clickTolerance;
    const Pattern* shown = audioProcessor.patterns.viewPattern.load();
    // a pattern switched, undone or loaded since the press is not stamped on
    const bool samePattern = shown == downPattern && shown->versionID == downVersion;

    if (isClick && e.mods.isLeftButtonDown() && samePattern)
        applyStamp();

    downPattern = nullptr;
    downPaintPattern = nullptr;
}

//==============================================================================
// The stamp

void PaintTool::fillStamp (bool forApplication, const juce::Rectangle<double>& b) const
{
    Pattern& paint = selectedPaintPattern();
    auto pts = paint.getPoints();

    // a flat or thin stamp keeps only the points that still mean something
    if (forApplication && ! pts.empty())
    {
        if (b.getWidth() == 0.0 && b.getHeight() == 0.0)
            pts.resize (1);
        else if ((b.getWidth() == 0.0 || b.getHeight() == 0.0) && pts.size() >= 2)
            pts = { pts.front(), pts.back() };
    }

    if (invertX)
        Pattern::mirrorInTime (pts);

    if (invertY)
        for (auto& p : pts)
            p.y = 1.0 - p.y;

    if (! forApplication)
    {
        stampPattern->tension = paint.tension.load();
        stampPattern->tensionAtk = paint.tensionAtk.load();
        stampPattern->tensionRel = paint.tensionRel.load();
        stampPattern->dualTension = audioProcessor.options.dualTension;
    }

    stampPattern->edit ([&pts] (std::vector<PPoint>& points) { points.swap (pts); }, Pattern::Order::keep);
}

void PaintTool::applyStamp()
{
    Pattern* shown = audioProcessor.patterns.viewPattern.load();
    const auto b = getBounds();

    if (mapping.isEmpty())
        return;

    fillStamp (true, b);

    const double x1 = juce::jlimit (0.0, 1.0, mapping.xToPattern (b.getX()));
    const double x2 = juce::jlimit (0.0, 1.0, mapping.xToPattern (b.getRight()));
    const auto stamp = stampPattern->getPoints();

    // the covered range is replaced in one edit, so no reader sees half of it
    shown->edit (
        [&] (std::vector<PPoint>& pts)
        {
            pts.erase (std::remove_if (pts.begin(), pts.end(), [x1, x2] (const PPoint& p) { return x1 <= p.x && p.x <= x2; }),
                       pts.end());

            for (const auto& p : stamp)
            {
                const double x = juce::jlimit (0.0, 1.0, mapping.xToPattern (p.x * b.getWidth() + b.getX()));
                const double y = juce::jlimit (0.0, 1.0, mapping.yToPattern (p.y * b.getHeight() + b.getY()));
                pts.push_back ({ Pattern::pointsIDCounter++, x, y, p.tension, p.type });
            }
        });
}

// What the preview is drawn from: the stamp rectangle and mirroring, and the
// selected paint pattern's points and tensions.
SceneKey PaintTool::previewKey() const
{
    auto& paint = selectedPaintPattern();
    const auto points = paint.getPoints();
    const auto t = paint.readTensions();
    SceneKey key;
    key << getBounds() << invertX << invertY << &paint << (bool) audioProcessor.options.dualTension << t.tension << t.tensionAtk
        << t.tensionRel << points.size();

    for (const auto& p : points)
        key << p.x << p.y << p.tension << p.type;

    return key;
}

const PaintTool::Preview& PaintTool::currentPreview() const
{
    auto key = previewKey();

    if (key == preview.key && ! preview.key.bytes.empty())
        return preview;

    const auto b = getBounds();
    fillStamp (false, b);

    const auto pts = stampPattern->getPoints();
    const double first = pts.empty() ? 0.0 : pts.front().x;
    const double last = pts.empty() ? 0.0 : pts.back().x;
    const double W = std::max (b.getWidth(), 1.0);
    const auto at = [&] (double u, double px)
    { return juce::Point<float> ((float) px, (float) (b.getY() + stampPattern->get_y_at (u) * b.getHeight())); };

    juce::Path path;
    path.startNewSubPath (at (first, b.getX() + first * W));

    for (int i = 0; i <= (int) W; ++i)
    {
        const double u = i / W;

        if (first <= u && u <= last)
            path.lineTo (at (u, b.getX() + i));
    }

    preview.key = std::move (key);
    preview.curve = std::move (path);
    preview.dots = { at (first, b.getX() + first * W), at (last, b.getX() + last * W) };

    // the 1 px stroke and the 8 px dots, with a pixel for their smoothed edges
    auto bounds = preview.curve.getBounds().expanded (2.0f);

    for (const auto& c : preview.dots)
        bounds = bounds.getUnion ({ c.x - 6.0f, c.y - 6.0f, 12.0f, 12.0f });

    const bool finite = std::isfinite (bounds.getX()) && std::isfinite (bounds.getY()) && std::isfinite (bounds.getRight())
                        && std::isfinite (bounds.getBottom()) && bounds.getWidth() < 1.0e6f && bounds.getHeight() < 1.0e6f;
    preview.area = finite ? bounds.getSmallestIntegerContainer() : juce::Rectangle<int> (-1000000, -1000000, 2000000, 2000000);
    return preview;
}

juce::Rectangle<int> PaintTool::previewArea() const
{
    return currentPreview().area;
}

void PaintTool::drawPreview (juce::Graphics& g)
{
    const auto& p = currentPreview();

    g.setColour (previewColour);
    g.strokePath (p.curve, juce::PathStrokeType (1.0f));

    for (const auto& c : p.dots)
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
}

void PaintTool::drawOverCurve (juce::Graphics& g, bool mouseOver)
{
    if (mouseOver || dragging)
        drawPreview (g);
}

// The stamp is a mark of its own: a move repaints its old and its new place.
void PaintTool::addToScene (ViewScene& scene, bool mouseOver) const
{
    const bool shows = mouseOver || dragging;
    auto& key = scene.mark (shows ? juce::RectangleList<int> (previewArea()) : juce::RectangleList<int>());
    key << shows;

    if (shows)
        key.bytes.insert (key.bytes.end(), preview.key.bytes.begin(), preview.key.bytes.end());
}
