// Draws 10,000 mixed commands (rectangles, rounded rectangles, ellipses, lines,
// polygons, gradient fills, strokes and text) onto a 1024x768 image twice: by
// replaying their paint buffer, and by the same QPainter calls written out by
// hand. Prints the best of several runs of each and, last, "ratio <qpainter/replay>".

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "paint/paint_replay.hpp"

using Clock = std::chrono::steady_clock;
using vyr::xaml::DisplayList;

namespace {

// The count divides evenly by the eight kinds, so each kind gets 1,250 shapes. A gradient shape
// takes two records, which makes 11,250 records in the replay buffer.
constexpr int kCommands = 10'000;
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kRuns = 15;

struct Shape {
    int kind;
    float x, y, w, h;
    uint32_t colour;
    float width;
};

// The generator has a fixed seed, so repeated runs of one build draw the same list. Origins fall
// within the image, but a shape may reach up to 80 pixels past its right or bottom edge.
std::vector<Shape> shapes() {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight), size(4, 80);
    std::vector<Shape> out;
    for (int i = 0; i < kCommands; ++i) {
        const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFF);
        // Braces evaluate left to right, which fixes the order of the draws as x, y, w, h. The
        // stroke width cycles through 1, 2 and 3; index 10, for example, gives kind 2 and width 2.
        out.push_back({i % 8, px(random), py(random), size(random), size(random), colour, 1.0f + float(i % 3)});
    }
    return out;
}

// Pads a short list with zeros so that each record takes exactly nine doubles. The list must not
// be longer than nine, because resize would cut off its tail.
void record(std::vector<double>& c, std::initializer_list<double> values) {
    std::vector<double> r(values);
    r.resize(9, 0.0);
    c.insert(c.end(), r.begin(), r.end());
}

// Gives the corners of a downward triangle as "x,y" pairs. With x 10, y 20, w 40 and h 30 they are
// (10,20), (50,20) and (30,50), each number written with six decimals.
std::string polygon_text(const Shape& s) {
    return std::to_string(s.x) + "," + std::to_string(s.y) + " " + std::to_string(s.x + s.w) + "," +
           std::to_string(s.y) + " " + std::to_string(s.x + s.w * 0.5f) + "," + std::to_string(s.y + s.h);
}

// Records carry no index into the strings, so each string must be pushed in the same order as the
// record it belongs to.
DisplayList encode(const std::vector<Shape>& list) {
    DisplayList d;
    for (const Shape& s : list) {
        // A double holds any 32-bit value exactly. The conversion is done here because braces
        // reject a narrowing from a uint32_t variable.
        const double colour = s.colour;
        switch (s.kind) {
            case 0: record(d.commands, {0, s.x, s.y, s.w, s.h, 0, 0, 0, colour}); break;
            case 1: record(d.commands, {2, s.x, s.y, s.w, s.h, 6, 0, 0, colour}); break;
            case 2: record(d.commands, {3, s.x, s.y, s.w, s.h, 0, 0, 0, colour}); break;
            // A line stores its end point, not its size: x 10 with w 40 is written as 50.
            case 3: record(d.commands, {6, s.x, s.y, s.x + s.w, s.y + s.h, 0, 0, s.width, colour}); break;
            case 4:
                record(d.commands, {11, 0, 0, 0, 0, 0, 0, 0, colour});
                d.strings.push_back(polygon_text(s));
                break;
            case 5:
                // The gradient goes in ahead of the rectangle it fills. Its stops match the red
                // and blue that draw_directly sets at 0 and 1.
                record(d.commands, {14, 0, 0, 1, 0, 0, 0});
                d.strings.push_back("0,ffff0000 1,ff0000ff");
                record(d.commands, {0, s.x, s.y, s.w, s.h, 0, 0, 0, colour});
                break;
            case 6: record(d.commands, {1, s.x, s.y, s.w, s.h, 0, 0, s.width, colour}); break;
            default:
                record(d.commands, {7, s.x, s.y, 0, 0, 12, 0, 0, colour});
                d.strings.push_back("text");
                break;
        }
    }
    // Applies only to a list without polygons, gradients or text; the list from shapes() has all
    // three.
    if (d.strings.empty()) d.strings.emplace_back();
    return d;
}

QColor colour_of(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24); }

// The same drawing as a program written against QPainter would do it.
void draw_directly(QPainter& p, const std::vector<Shape>& list) {
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    p.setFont(font);
    // Pen and brush carry over from one shape to the next, so each case sets what its own call
    // depends on.
    for (const Shape& s : list) {
        const QColor colour = colour_of(s.colour);
        const QRectF rect(s.x, s.y, s.w, s.h);
        switch (s.kind) {
            case 0: p.fillRect(rect, colour); break;
            case 1: {
                QPainterPath path;
                path.addRoundedRect(rect, 6, 6);
                p.fillPath(path, colour);
                break;
            }
            case 2:
                // Without this the ellipse would be outlined with the pen left by an earlier
                // shape.
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawEllipse(rect);
                break;
            case 3: {
                QPen pen(colour, s.width);
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                p.drawLine(QPointF(s.x, s.y), QPointF(s.x + s.w, s.y + s.h));
                break;
            }
            case 4: {
                const QPointF points[3] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w * 0.5, s.y + s.h}};
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawPolygon(points, 3);
                break;
            }
            case 5: {
                QLinearGradient gradient(rect.topLeft(), rect.topRight());
                gradient.setColorAt(0, Qt::red);
                gradient.setColorAt(1, Qt::blue);
                p.fillRect(rect, gradient);
                break;
            }
            case 6: {
                QPen pen(colour, s.width);
                pen.setJoinStyle(Qt::MiterJoin);
                p.setPen(pen);
                // The polygon two shapes earlier left a solid brush, which would otherwise fill
                // this rectangle.
                p.setBrush(Qt::NoBrush);
                p.drawRect(rect);
                break;
            }
            default:
                p.setPen(colour);
                // drawText places the baseline, so the ascent is added to make y the top of the
                // text.
                p.drawText(QPointF(s.x, s.y + QFontMetricsF(font).ascent()), "text");
                break;
        }
    }
}

// One timed drawing onto a cleared image, in milliseconds.
template <class F>
double time_ms(QImage& image, F&& draw) {
    image.fill(Qt::transparent);
    const auto start = Clock::now();
    {
        // The inner block destroys the painter before the clock is read, so finishing the drawing
        // counts too.
        QPainter painter(&image);
        draw(painter);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::vector<Shape> list = shapes();
    // Encoded once, outside the timed runs, so the replay figure leaves out the cost of building
    // the buffer.
    const DisplayList buffer = encode(list);
    // The two alternate run by run, so a busy machine slows both alike; the best run of each counts.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    double direct = 1e300, replay = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        direct = std::min(direct, time_ms(image, [&](QPainter& p) { draw_directly(p, list); }));
        replay = std::min(replay, time_ms(image, [&](QPainter& p) {
                              vyr::xaml::paint_canvas(p, buffer, QSizeF(kWidth, kHeight), 1.0f);
                          }));
    }
    std::printf("commands %d on %dx%d, best of %d runs\n", kCommands, kWidth, kHeight, kRuns);
    std::printf("qpainter %.2f ms\n", direct);
    std::printf("replay   %.2f ms\n", replay);
    // Above 1 the replay is faster: 30 ms direct against 24 ms replayed prints 1.250.
    std::printf("ratio %.3f\n", direct / replay);
    return 0;
}
